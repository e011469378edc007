#pragma once

#include "core/tag_schema.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace vellora {

inline constexpr char ORGANIZATION_NAME[] = "Kestrelwood Consulting";
inline constexpr char APPLICATION_NAME[] = "Vellora";
extern const char APPLICATION_VERSION[]; // the project version, "X.Y.Z" (settings_keys.cpp)

// The settings keys. Their defaults and read normalisation live in one table (settings_keys.cpp);
// every read goes through SettingsReader.
namespace key {
inline constexpr char LANGUAGE[] = "ui/language";
inline constexpr char WINDOW_GEOMETRY[] = "window/geometry";
inline constexpr char THEME[] = "appearance/theme";
inline constexpr char SEEK_VISUALIZER[] = "appearance/seek_visualizer";
inline constexpr char BACKGROUND_IMAGE[] = "appearance/background_image";
inline constexpr char FILENAME_PATTERN[] = "tags/filename_pattern";
inline constexpr char AUTO_RENAME_FILES[] = "tags/auto_rename_files";
// The user's own file-name pattern; "tags/filename_pattern" holds CUSTOM_FILENAME_PATTERN while it
// is chosen, a value older versions do not know (they fall back on "tags/auto_rename_files").
inline constexpr char FILENAME_CUSTOM_PATTERN[] = "tags/filename_custom_pattern";
// The pattern last used to fill tags from file names.
inline constexpr char TAGS_FROM_NAME_PATTERN[] = "tags/tags_from_name_pattern";
inline constexpr char TITLE_SUFFIXES[] = "tags/title_suffixes";
inline constexpr char TITLE_SUFFIX_INSERT_SPACE[] = "tags/title_suffix_insert_space";
inline constexpr char GENRE_SUGGESTIONS[] = "tags/genre_suggestions";
inline constexpr char TABLE_COLUMNS[] = "tags/table_columns";
inline constexpr char BULK_EDIT_TAGS[] = "tags/bulk_edit_tags";
inline constexpr char HEADER_STATE[] = "table/header_state";
inline constexpr char VOLUME[] = "playback/volume";
inline constexpr char PLAY_ORDER[] = "playback/order";
inline constexpr char REPEAT[] = "playback/repeat";
inline constexpr char GAPLESS[] = "playback/gapless";
inline constexpr char OUTPUT_MODE[] = "playback/output_mode";
inline constexpr char DEVICE_ID[] = "playback/device_id";
inline constexpr char WASAPI_DEVICE_NAME[] = "playback/wasapi_device_name";
inline constexpr char ACTIVE_PLAYLIST[] = "playlist/active";
// The folder each kind of file was last chosen from, where its file dialog opens next time.
inline constexpr char AUDIO_FOLDER[] = "folders/audio";
inline constexpr char PLAYLIST_FOLDER[] = "folders/playlist";
inline constexpr char IMAGE_FOLDER[] = "folders/image";
inline constexpr char UPDATE_FOLDER[] = "folders/update";
} // namespace key

extern const QStringList THEME_NAMES;
extern const QStringList VISUALIZER_MODES;
extern const QStringList FILENAME_PATTERNS;
// The file-name pattern value that stands for the user's own pattern.
inline constexpr char16_t CUSTOM_FILENAME_PATTERN[] = u"custom";
extern const QStringList PLAY_ORDERS;
extern const QStringList REPEAT_MODES;
extern const QStringList OUTPUT_MODES;
// How playback reaches the device: through the system mixer, or alone at the file's own format.
enum class OutputMode { Shared, Exclusive };
// The name the settings store a mode by: "shared" or "exclusive".
QString output_mode_name(OutputMode mode);
// The mode a stored name stands for; shared for any other value.
OutputMode output_mode_from_name(const QString &name);
extern const QStringList DEFAULT_TITLE_SUFFIXES;
extern const QStringList DEFAULT_GENRE_SUGGESTIONS;
inline constexpr int MAX_TITLE_SUFFIXES = 20;

// The default value of a key, as the table gives it; an invalid QVariant for unknown keys.
QVariant setting_default(QStringView key);

// "1", "on", "yes", "true" in any letter case are true; everything else is false.
bool setting_to_bool(const QVariant &value);

QString normalize_theme(const QVariant &value);
QString normalize_visualizer_mode(const QVariant &value);
QStringList normalize_title_suffixes(const QVariant &value);
QStringList normalize_genre_suggestions(const QVariant &value);
QString normalize_choice(const QVariant &value, const QStringList &choices);

// Settings values as JSON for the tag-column normalisers: a text is decoded as JSON (a decoding
// failure gives null), any other value is converted as it is.
Json decode_json_setting(const QVariant &value);
Json variant_to_json(const QVariant &value);
// JSON text as the settings store it: one line, ", " between elements, ": " after member names,
// characters outside ASCII unescaped.
QString settings_json_text(const Json &value);

// Typed, normalised reads of the settings store. Absent keys give the table's default.
class SettingsReader
{
public:
    explicit SettingsReader(const QSettings &settings) : settings_(settings) {}

    QVariant raw(const char *key) const;
    bool flag(const char *key) const;

    QString language() const;
    QByteArray window_geometry() const;
    QString theme() const;
    QString visualizer_mode() const;
    QString background_image() const;
    // One of FILENAME_PATTERNS, or CUSTOM_FILENAME_PATTERN when the user's own pattern is chosen
    // and stored (an empty one falls back as an unknown value does).
    QString filename_pattern() const;
    QString custom_filename_pattern() const;
    QStringList title_suffixes() const;
    bool title_suffix_insert_space() const;
    QStringList genre_suggestions() const;
    std::vector<TagColumn> tag_columns() const;
    QStringList bulk_tag_keys(const std::vector<TagColumn> &columns) const;
    // Empty when absent or of a type that cannot hold header-state bytes.
    QByteArray header_state() const;
    int volume() const;
    QString play_order() const;
    QString repeat_mode() const;
    bool gapless() const;
    OutputMode output_mode() const;
    QString device_id() const;
    QString wasapi_device_name() const;
    QString active_playlist() const;

private:
    const QSettings &settings_;
};

// Sets the organisation, application name and version used by every default QSettings.
void set_application_identity();

// Copies keys missing from the current store from the two legacy stores, the first legacy store
// winning; keys already present are never overwritten. Returns how many keys were copied.
int migrate_legacy_settings();
int migrate_legacy_settings(QSettings &current, const std::vector<QSettings *> &legacy_stores);

} // namespace vellora
