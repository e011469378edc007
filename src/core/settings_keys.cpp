/*
 * Holds the settings defaults and the rules that turn stored QSettings values into usable ones.
 * setting_table is the list of keys and fallbacks. SettingsReader::raw returns the stored value,
 * or that fallback when the key is absent, and each reader member passes the result through a
 * normalize_ function or a type check, so missing or odd values give a usable value. JSON-valued
 * settings are decoded by decode_json_setting and written as text by settings_json_text.
 * migrate_legacy_settings copies keys from older stores only where the current store lacks them.
 */
#include "core/settings_keys.h"

#include "core/i18n.h"
#include "core/playlist_store.h"
#include "core/text_util.h"
#include "vellora_version.h"
#include "json/bounded_json.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <optional>

namespace vellora {

const char APPLICATION_VERSION[] = VELLORA_VERSION;

using namespace Qt::StringLiterals;

const QStringList THEME_NAMES = {u"dark"_s, u"white"_s, u"blue"_s, u"pink"_s, u"yellow"_s};
const QStringList VISUALIZER_MODES = {u"off"_s, u"spectrum"_s, u"waveform"_s};
const QStringList FILENAME_PATTERNS = {u"off"_s, u"track_title"_s, u"disc_track_title"_s};
// normalize_choice falls back to the first entry of a list, so the first entry of PLAY_ORDERS,
// REPEAT_MODES and OUTPUT_MODES acts as its default.
const QStringList PLAY_ORDERS = {u"continuous"_s, u"shuffle"_s};
const QStringList REPEAT_MODES = {u"off"_s, u"all"_s, u"one"_s};
const QStringList OUTPUT_MODES = {u"shared"_s, u"exclusive"_s};
// Also the fallback when the stored suffix list cleans down to nothing.
const QStringList DEFAULT_TITLE_SUFFIXES = {u"(off vocal)"_s, u"(instrumental)"_s};
const QStringList DEFAULT_GENRE_SUGGESTIONS = {
    u"Anime"_s,      u"SoundTrack"_s, u"Pop"_s,     u"Rock"_s,   u"Alternative"_s,  u"Indie"_s,
    u"Electronic"_s, u"Dance"_s,      u"House"_s,   u"Techno"_s, u"Trance"_s,       u"Ambient"_s,
    u"Classical"_s,  u"Jazz"_s,       u"Blues"_s,   u"R&B"_s,    u"Soul"_s,         u"Funk"_s,
    u"Hip-Hop"_s,    u"Metal"_s,      u"Punk"_s,    u"Folk"_s,   u"Country"_s,      u"Reggae"_s,
    u"Latin"_s,      u"World"_s,      u"New Age"_s, u"Vocal"_s,  u"Instrumental"_s, u"Game Music"_s,
};

namespace {

// The one table of settings keys and their defaults. The read normalisation of each key is the
// SettingsReader member named in the third column.
struct SettingDefinition
{
    // Matched against the requested name as Latin-1 text.
    const char *key;
    // An invalid QVariant means the key has no fallback of its own.
    QVariant fallback;
    // Descriptive text only; nothing in this file reads it.
    const char *reader;
};

const std::vector<SettingDefinition> &setting_table()
{
    // Built once, on the first call, from the lists above and PLAYBACK_QUEUE.
    static const std::vector<SettingDefinition> table = {
        {key::LANGUAGE, u"en"_s, "language: normalize_language"},
        {key::WINDOW_GEOMETRY, QByteArray(), "window_geometry: restored only when non-empty"},
        {key::THEME, u"dark"_s, "theme: normalize_theme"},
        {key::SEEK_VISUALIZER, u"waveform"_s, "visualizer_mode: normalize_visualizer_mode"},
        {key::BACKGROUND_IMAGE, u""_s, "background_image: null counts as empty"},
        {key::FILENAME_PATTERN, QVariant(), "filename_pattern: else the legacy key decides"},
        {key::AUTO_RENAME_FILES, u"false"_s, "flag: boolean rule"},
        {key::FILENAME_CUSTOM_PATTERN, u""_s, "custom_filename_pattern: text, trimmed"},
        {key::TAGS_FROM_NAME_PATTERN, u""_s, "text, trimmed"},
        {key::TITLE_SUFFIXES, DEFAULT_TITLE_SUFFIXES, "title_suffixes: normalize_title_suffixes"},
        {key::TITLE_SUFFIX_INSERT_SPACE, u"false"_s, "flag: boolean rule"},
        {key::GENRE_SUGGESTIONS, DEFAULT_GENRE_SUGGESTIONS, "genre_suggestions: normalize_genre_suggestions"},
        {key::TABLE_COLUMNS, QVariant(), "tag_columns: JSON, then normalize_tag_columns"},
        {key::BULK_EDIT_TAGS, QVariant(), "bulk_tag_keys: JSON, then normalize_bulk_tag_keys"},
        {key::HEADER_STATE, QByteArray(), "header_state: restored only when non-empty"},
        {key::VOLUME, 80, "volume: an integer 0-100"},
        {key::PLAY_ORDER, u"continuous"_s, "play_order: first choice otherwise"},
        {key::REPEAT, u"off"_s, "repeat_mode: first choice otherwise"},
        {key::GAPLESS, u"false"_s, "flag: boolean rule"},
        {key::OUTPUT_MODE, u"shared"_s, "output_mode: shared otherwise"},
        {key::DEVICE_ID, u""_s, "device_id: no matching device gives the first"},
        {key::WASAPI_DEVICE_NAME, u""_s, "wasapi_device_name: no matching device gives the first"},
        {key::ACTIVE_PLAYLIST, PLAYBACK_QUEUE, "active_playlist: used only when the store has it"},
        {key::AUDIO_FOLDER, u""_s, "raw: used when the folder still exists"},
        {key::PLAYLIST_FOLDER, u""_s, "raw: used when the folder still exists"},
        {key::IMAGE_FOLDER, u""_s, "raw: used when the folder still exists"},
        {key::UPDATE_FOLDER, u""_s, "raw: used when the folder still exists"},
    };
    return table;
}

// A single text counts as a one-item list; items trimmed, empties and case-insensitive repeats
// dropped (first kept).
QStringList normalize_text_list(const QVariant &value, qsizetype limit)
{
    QStringList items;
    // A list gives one item per entry's text; any other valid, non-null value is one item; a null
    // or invalid value gives no items.
    if (value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList) {
        for (const QVariant &item : value.toList())
            items << item.toString();
    } else if (!value.isNull() && value.isValid()) {
        items << value.toString();
    }
    QStringList result;
    QSet<QString> seen;
    for (const QString &item : std::as_const(items)) {
        const QString text = item.trimmed();
        const QString folded = case_fold(text);
        // Empties are tested after trimming. Repeats are found by case folding, so of "Pop" and
        // "pop" only "Pop" is kept.
        if (text.isEmpty() || seen.contains(folded))
            continue;
        seen.insert(folded);
        result << text;
        // A limit of 0 or less means no cap; the cap counts kept items, not input items.
        if (limit > 0 && result.size() >= limit)
            break;
    }
    return result;
}

} // namespace

QVariant setting_default(QStringView key)
{
    for (const SettingDefinition &definition : setting_table()) {
        // A linear scan; an unknown key gives an invalid QVariant.
        if (key == QLatin1StringView(definition.key))
            return definition.fallback;
    }
    return {};
}

bool setting_to_bool(const QVariant &value)
{
    // A real bool is used as it is. Anything else is compared, lowercased, with 1, on, yes and
    // true: "TRUE" and the int 1 give true, while "2" and "y" give false.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    static const QStringList truthy = {u"1"_s, u"on"_s, u"yes"_s, u"true"_s};
    return truthy.contains(value.toString().toLower());
}

QString output_mode_name(OutputMode mode)
{
    return mode == OutputMode::Exclusive ? u"exclusive"_s : u"shared"_s;
}

OutputMode output_mode_from_name(const QString &name)
{
    // Only the exact, case-sensitive "exclusive" gives Exclusive; any other name gives Shared.
    return name == u"exclusive" ? OutputMode::Exclusive : OutputMode::Shared;
}

QString normalize_choice(const QVariant &value, const QStringList &choices)
{
    const QString text = value.toString();
    // The match is exact and case-sensitive, so "Shuffle" gives the first choice. `choices` must
    // not be empty.
    return choices.contains(text) ? text : choices.first();
}

QString normalize_theme(const QVariant &value)
{
    // The text is lowercased but not trimmed, so "Blue" gives "blue" while " blue" falls back to
    // "dark".
    const QString theme = value.toString().toLower();
    return THEME_NAMES.contains(theme) ? theme : u"dark"_s;
}

QString normalize_visualizer_mode(const QVariant &value)
{
    const QString mode = case_fold(value.toString().trimmed());
    return VISUALIZER_MODES.contains(mode) ? mode : u"waveform"_s;
}

QStringList normalize_title_suffixes(const QVariant &value)
{
    // At most MAX_TITLE_SUFFIXES are kept. An empty cleaned list gives the defaults, so the result
    // is never empty.
    const QStringList suffixes = normalize_text_list(value, MAX_TITLE_SUFFIXES);
    return suffixes.isEmpty() ? DEFAULT_TITLE_SUFFIXES : suffixes;
}

QStringList normalize_genre_suggestions(const QVariant &value)
{
    const QStringList genres = normalize_text_list(value, 0);
    return genres.isEmpty() ? DEFAULT_GENRE_SUGGESTIONS : genres;
}

Json variant_to_json(const QVariant &value)
{
    // An invalid or null value becomes JSON null.
    if (!value.isValid() || value.isNull())
        return nullptr;
    // QJsonDocument handles lists, maps and scalars; nlohmann re-reads it keeping member order.
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (json.isArray() || json.isObject()) {
        // Arrays and objects go through compact JSON text and are parsed again, which keeps their
        // member order.
        const QByteArray text = json.isArray()
                                    ? QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact)
                                    : QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
        return parse_bounded_json<Json>(text.toStdString());
    }
    if (json.isBool())
        return json.toBool();
    // QJsonValue holds every number as a double, so an integer such as 80 comes back as a double.
    if (json.isDouble())
        return json.toDouble();
    return value.toString().toStdString();
}

namespace {
// Writes arrays and objects on one line, with ", " between items and ": " after keys, in the
// value's own member order. Keys and scalars use dump for quoting. {"a":[1,2]} becomes {"a": [1,
// 2]}.
void append_settings_json(std::string &out, const Json &value)
{
    if (value.is_array()) {
        out += '[';
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it != value.begin())
                out += ", ";
            append_settings_json(out, *it);
        }
        out += ']';
    } else if (value.is_object()) {
        out += '{';
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it != value.begin())
                out += ", ";
            out += Json(it.key()).dump();
            out += ": ";
            append_settings_json(out, it.value());
        }
        out += '}';
    } else {
        out += value.dump();
    }
}
} // namespace

QString settings_json_text(const Json &value)
{
    std::string out;
    append_settings_json(out, value);
    return QString::fromStdString(out);
}

Json decode_json_setting(const QVariant &value)
{
    // Text or bytes are parsed as JSON, and a discarded parse becomes null. Any other value is
    // converted directly by variant_to_json.
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        Json decoded = parse_bounded_json<Json>(value.toString().toStdString());
        return decoded.is_discarded() ? Json(nullptr) : decoded;
    }
    return variant_to_json(value);
}

QVariant SettingsReader::raw(const char *key) const
{
    const QString name = QString::fromLatin1(key);
    // Only a missing key gives the default. A stored value is returned as it is, even when it is
    // null.
    return settings_.contains(name) ? settings_.value(name) : setting_default(name);
}

bool SettingsReader::flag(const char *key) const
{
    return setting_to_bool(raw(key));
}

QString SettingsReader::language() const
{
    return normalize_language(raw(key::LANGUAGE));
}

QByteArray SettingsReader::window_geometry() const
{
    const QVariant value = raw(key::WINDOW_GEOMETRY);
    // Only a real byte array is restored; a value of any other type gives an empty array.
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

QString SettingsReader::theme() const
{
    return normalize_theme(raw(key::THEME));
}

QString SettingsReader::visualizer_mode() const
{
    return normalize_visualizer_mode(raw(key::SEEK_VISUALIZER));
}

QString SettingsReader::background_image() const
{
    const QVariant value = raw(key::BACKGROUND_IMAGE);
    // A stored null gives an empty path, not the text of a null.
    return value.isNull() ? QString() : value.toString();
}

QString SettingsReader::filename_pattern() const
{
    const QString pattern = raw(key::FILENAME_PATTERN).toString();
    // A known name is used as it is. The custom-pattern name is used only when the custom text is
    // not empty. Otherwise the legacy flag chooses: true gives "track_title", false gives "off".
    // The table fallback is invalid, so a missing key goes straight to the flag.
    if (FILENAME_PATTERNS.contains(pattern))
        return pattern;
    if (pattern == QStringView(CUSTOM_FILENAME_PATTERN) && !custom_filename_pattern().isEmpty())
        return pattern;
    return flag(key::AUTO_RENAME_FILES) ? u"track_title"_s : u"off"_s;
}

QString SettingsReader::custom_filename_pattern() const
{
    return raw(key::FILENAME_CUSTOM_PATTERN).toString().trimmed();
}

QStringList SettingsReader::title_suffixes() const
{
    return normalize_title_suffixes(raw(key::TITLE_SUFFIXES));
}

bool SettingsReader::title_suffix_insert_space() const
{
    return flag(key::TITLE_SUFFIX_INSERT_SPACE);
}

QStringList SettingsReader::genre_suggestions() const
{
    return normalize_genre_suggestions(raw(key::GENRE_SUGGESTIONS));
}

std::vector<TagColumn> SettingsReader::tag_columns() const
{
    return normalize_tag_columns(decode_json_setting(raw(key::TABLE_COLUMNS)));
}

QStringList SettingsReader::bulk_tag_keys(const std::vector<TagColumn> &columns) const
{
    return normalize_bulk_tag_keys(decode_json_setting(raw(key::BULK_EDIT_TAGS)), columns);
}

QByteArray SettingsReader::header_state() const
{
    const QVariant value = raw(key::HEADER_STATE);
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

int SettingsReader::volume() const
{
    // Integers and whole-number text are taken (clamped to 0-100); anything else gives the default.
    const QVariant value = raw(key::VOLUME);
    std::optional<qint64> number;
    // Text is parsed by text_to_integer, and any other type by toLongLong with its ok flag.
    if (value.typeId() == QMetaType::QString) {
        number = text_to_integer(value.toString());
    } else {
        bool ok = false;
        const qint64 converted = value.toLongLong(&ok);
        if (ok)
            number = converted;
    }
    // With no number, the table fallback of 80 is used. Examples: "150" gives 100, "-3" gives 0,
    // and "loud" gives 80.
    return int(std::clamp<qint64>(number.value_or(setting_default(u"playback/volume").toInt()), 0, 100));
}

QString SettingsReader::play_order() const
{
    return normalize_choice(raw(key::PLAY_ORDER), PLAY_ORDERS);
}

QString SettingsReader::repeat_mode() const
{
    return normalize_choice(raw(key::REPEAT), REPEAT_MODES);
}

bool SettingsReader::gapless() const
{
    return flag(key::GAPLESS);
}

OutputMode SettingsReader::output_mode() const
{
    return output_mode_from_name(normalize_choice(raw(key::OUTPUT_MODE), OUTPUT_MODES));
}

QString SettingsReader::device_id() const
{
    return raw(key::DEVICE_ID).toString();
}

QString SettingsReader::wasapi_device_name() const
{
    return raw(key::WASAPI_DEVICE_NAME).toString();
}

QString SettingsReader::active_playlist() const
{
    return raw(key::ACTIVE_PLAYLIST).toString();
}

void set_application_identity()
{
    // These are the names a default-constructed QSettings uses, so this must run before the
    // parameterless migrate_legacy_settings.
    QCoreApplication::setOrganizationName(QString::fromUtf8(ORGANIZATION_NAME));
    QCoreApplication::setApplicationName(QString::fromUtf8(APPLICATION_NAME));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(APPLICATION_VERSION));
}

int migrate_legacy_settings(QSettings &current, const std::vector<QSettings *> &legacy_stores)
{
    int copied = 0;
    for (QSettings *legacy : legacy_stores) {
        for (const QString &name : legacy->allKeys()) {
            // A key already present is never overwritten. When a key is in both legacy stores, the
            // earlier store's value is kept, because the later one finds the key already set.
            if (current.contains(name))
                continue;
            current.setValue(name, legacy->value(name));
            ++copied;
        }
    }
    // Writes the copied keys to storage at once; the return value is the number of keys copied.
    current.sync();
    return copied;
}

int migrate_legacy_settings()
{
    QSettings current;
    // The order of the two stores here decides which one wins for a key they share.
    QSettings first(u"marrowfen"_s, u"Vellora"_s);
    QSettings second(u"Lirabel"_s, u"Lirabel Player"_s);
    return migrate_legacy_settings(current, {&first, &second});
}

} // namespace vellora
