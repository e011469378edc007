/*
 * Compiles user-written name patterns with %field% placeholders, in two directions.
 * TagsFromNamePattern turns a pattern into an anchored regular expression over the last path
 * components and reads tag values out of a file's path. NameFromTagsPattern fills placeholders
 * from a track's tags, sanitises each slash-separated part and shortens paths that pass
 * MAX_PATH_LENGTH. plan_renames builds a name for every track and then, in a second pass, checks
 * each destination for duplicates and existing files. Both pattern kinds share split_pieces and
 * pattern_segments, which throw PatternError on malformed input.
 */
#include "core/name_patterns.h"

#include "core/batch_rename.h"
#include "core/file_names.h"
#include "core/file_ops.h"
#include "core/i18n.h"
#include "core/lrc.h"
#include "core/tag_schema.h"
#include "core/text_codecs.h"
#include "core/text_util.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace vellora {

using namespace Qt::StringLiterals;

QString pattern_placeholder_key(const QString &name)
{
    // The name is trimmed and lowercased; "disc" and "tracknumber" are aliases, other names go
    // through the tag schema, and an unknown name gives an empty key, which the callers reject.
    const QString folded = name.trimmed().toLower();
    if (folded == u"disc")
        return u"discnumber"_s;
    if (folded == u"tracknumber")
        return u"track"_s;
    if (const QString *key = schema_tag_key(folded))
        return *key;
    return {};
}

namespace {

const QString DUMMY = u"dummy"_s;

QString unknown_placeholder(const QString &name)
{
    // arg replaces only %1, so the outer percent signs stay and the message shows the name as it
    // was written, e.g. %foo%.
    return tr("Unknown field in the pattern: %%1%", "パターンに不明な項目があります: %%1%").arg(name);
}

// The pattern as pieces: literal text and placeholders (name, optional width after a colon).
struct RawPiece
{
    bool placeholder = false;
    QString text;  // literal text, or the placeholder's name
    int width = 0; // after ':' (names from tags only)
};

std::vector<RawPiece> split_pieces(const QString &segment, bool widths_allowed)
{
    std::vector<RawPiece> pieces;
    qsizetype at = 0;
    while (at < segment.size()) {
        // Text up to the next % is literal, and the following % closes the placeholder, so every %
        // in a segment acts as a delimiter.
        const qsizetype open = segment.indexOf(u'%', at);
        if (open < 0) {
            pieces.push_back({false, segment.mid(at), 0});
            break;
        }
        if (open > at)
            pieces.push_back({false, segment.mid(at, open - at), 0});
        const qsizetype close = segment.indexOf(u'%', open + 1);
        if (close < 0)
            throw PatternError(
                tr("A placeholder is not closed with %: %1", "プレースホルダーが % で閉じられていません: %1")
                    .arg(segment.mid(open)));
        QString name = segment.mid(open + 1, close - open - 1);
        int width = 0;
        if (widths_allowed) {
            // The last colon splits off the width, so %track:2% gives the name track and width 2;
            // a width that is not a number, or is outside 1 to 9, throws.
            if (const qsizetype colon = name.lastIndexOf(u':'); colon >= 0) {
                bool ok = false;
                width = name.mid(colon + 1).trimmed().toInt(&ok);
                if (!ok || width < 1 || width > 9)
                    throw PatternError(tr("The padding of %%1% must be a number from 1 to 9.",
                                          "%%1% の桁数は 1 から 9 の数で指定してください。")
                                           .arg(name));
                name = name.left(colon);
            }
        }
        pieces.push_back({true, name, width});
        at = close + 1;
    }
    return pieces;
}

QStringList pattern_segments(const QString &pattern)
{
    if (pattern.trimmed().isEmpty())
        throw PatternError(tr("Enter a pattern.", "パターンを入力してください。"));
    QString unified = pattern;
    // Backslashes count as separators too, so both slash styles compile the same; an all-blank
    // segment, such as one from a leading or doubled slash, throws.
    unified.replace(u'\\', u'/');
    QStringList segments = unified.split(u'/');
    for (const QString &segment : segments) {
        if (segment.trimmed().isEmpty())
            throw PatternError(
                tr("A part of the pattern between slashes is empty.", "パターンのスラッシュの間が空です。"));
    }
    return segments;
}

} // namespace

// Tags from file names --------------------------------------------------------------------------

struct TagsFromNamePattern::Compiled
{
    QRegularExpression regex;
    std::vector<QString> captured; // the key of each capture group, in order
    int folders = 0;               // how many folder names above the file the pattern reads
};

TagsFromNamePattern::TagsFromNamePattern(const QString &pattern)
{
    const QStringList segments = pattern_segments(pattern);
    QString expression = u"^"_s;
    std::vector<QString> captured;
    for (qsizetype s = 0; s < segments.size(); ++s) {
        if (s > 0)
            expression += u"/"_s;
        bool previous_placeholder = false;
        for (const RawPiece &piece : split_pieces(segments[s], false)) {
            if (!piece.placeholder) {
                expression += QRegularExpression::escape(piece.text);
                previous_placeholder = false;
                continue;
            }
            // Two placeholders must have at least one literal character between them.
            if (previous_placeholder)
                throw PatternError(tr("Two fields need text between them: %%1%",
                                      "2 つの項目の間には区切りの文字が必要です: %%1%")
                                       .arg(piece.text));
            previous_placeholder = true;
            // The dummy placeholder matches a run of text like a field but captures nothing.
            if (piece.text.trimmed().toLower() == DUMMY) {
                expression += u"[^/]+?"_s;
                continue;
            }
            const QString key = pattern_placeholder_key(piece.text);
            if (key.isEmpty())
                throw PatternError(unknown_placeholder(piece.text));
            // Each field is a lazy run without slashes, so it cannot cross into another folder
            // level; a repeated key gets a capture each time, but keys_ lists it only once.
            expression += u"([^/]+?)"_s;
            captured.push_back(key);
            if (!keys_.contains(key))
                keys_ << key;
        }
    }
    expression += u"$"_s;
    auto compiled = std::make_shared<Compiled>();
    compiled->regex = QRegularExpression(expression, QRegularExpression::UseUnicodePropertiesOption |
                                                         QRegularExpression::DotMatchesEverythingOption);
    compiled->regex.optimize();
    compiled->captured = std::move(captured);
    // A pattern with n slashes reads the file stem plus the n folder names above it.
    compiled->folders = int(segments.size()) - 1;
    compiled_ = std::move(compiled);
}

std::optional<TagValues> TagsFromNamePattern::match(const QString &path) const
{
    QString unified = path;
    unified.replace(u'\\', u'/');
    // Empty parts are skipped, so leading, trailing or doubled separators do not count as folders.
    QStringList parts = unified.split(u'/', Qt::SkipEmptyParts);
    if (parts.size() < compiled_->folders + 1)
        return std::nullopt;
    // The extension is dropped before matching; e.g. "%artist%/%track% - %title%" against
    // "C:/Music/Abba/01 - Song.mp3" tests "Abba/01 - Song" and captures Abba, 01 and Song.
    parts.back() = file_stem(parts.back());
    const QString subject = parts.mid(parts.size() - compiled_->folders - 1).join(u'/');
    const QRegularExpressionMatch found = compiled_->regex.match(subject);
    if (!found.hasMatch())
        return std::nullopt;
    TagValues values;
    for (std::size_t i = 0; i < compiled_->captured.size(); ++i) {
        const QString &key = compiled_->captured[i];
        if (std::any_of(values.begin(), values.end(), [&](const auto &value) { return value.first == key; }))
            continue; // the first place of a key wins
        values.emplace_back(key, found.captured(int(i) + 1).trimmed());
    }
    return values;
}

// Names from tags -------------------------------------------------------------------------------

QString name_fix_text(NameFix fix)
{
    switch (fix) {
    case NameFix::CharactersReplaced:
        return tr("characters not allowed in file names replaced", "ファイル名に使えない文字を置き換え");
    case NameFix::EdgesTrimmed:
        return tr("dots and spaces at the end removed", "末尾のドットと空白を削除");
    case NameFix::ReservedName:
        return tr("reserved device name avoided", "予約されたデバイス名を回避");
    case NameFix::EmptyPart:
        return tr("empty part replaced", "空の部分を置き換え");
    case NameFix::Shortened:
        return tr("path too long: title shortened", "パスが長すぎるためタイトルを短縮");
    }
    return {};
}

namespace {

// Each fix is recorded once, and a null list records nothing.
void add_fix(std::vector<NameFix> *fixes, NameFix fix)
{
    if (fixes && std::find(fixes->begin(), fixes->end(), fix) == fixes->end())
        fixes->push_back(fix);
}

bool is_reserved_device(const QString &name)
{
    static const QRegularExpression device(u"^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])$"_s);
    // Windows reserves the name with any extension, and ignores spaces before the dot.
    const qsizetype dot = name.indexOf(u'.');
    // Only the part before the first dot, trimmed and uppercased, is tested, so "con .txt" and
    // "Lpt1.mp3" count as reserved; the length check limits the match to three or four letters.
    const QString base = (dot < 0 ? name : name.left(dot)).trimmed().toUpper();
    return base.size() >= 3 && base.size() <= 4 && device.match(base).hasMatch();
}

} // namespace

QString safe_name_part(const QString &text, std::vector<NameFix> *fixes)
{
    // The result always comes from sanitize_filename_component; the block below only works out
    // which fixes to report and does not change it.
    QString result = sanitize_filename_component(text);
    if (fixes) {
        // Name what the sanitising did, by the same rules applied to the input.
        const QString normal = text.normalized(QString::NormalizationForm_KC);
        QString replaced;
        replaced.reserve(normal.size());
        for (const char32_t code_point : normal.toUcs4()) {
            if (replaced_in_file_names(code_point)) {
                add_fix(fixes, NameFix::CharactersReplaced);
                replaced += u' ';
            } else if (QChar::requiresSurrogates(code_point)) {
                replaced += QChar(QChar::highSurrogate(code_point));
                replaced += QChar(QChar::lowSurrogate(code_point));
            } else {
                replaced += QChar(char16_t(code_point));
            }
        }
        // Runs of spaces, including those left by replaced characters, collapse before the dot and
        // reserved-name checks.
        const QString collapsed = replaced.simplified();
        if (collapsed.startsWith(u'.') || collapsed.endsWith(u'.'))
            add_fix(fixes, NameFix::EdgesTrimmed);
        if (is_reserved_device(collapsed))
            add_fix(fixes, NameFix::ReservedName);
    }
    // A result that is still a device name gets a leading underscore, e.g. "NUL" becomes "_NUL".
    if (is_reserved_device(result)) {
        result.prepend(u'_');
        add_fix(fixes, NameFix::ReservedName);
    }
    return result;
}

NameFromTagsPattern::NameFromTagsPattern(const QString &pattern)
{
    for (const QString &segment : pattern_segments(pattern)) {
        std::vector<Piece> pieces;
        for (const RawPiece &raw : split_pieces(segment, true)) {
            if (!raw.placeholder) {
                pieces.push_back({raw.text, {}, 0});
                continue;
            }
            const QString key = pattern_placeholder_key(raw.text);
            if (key.isEmpty())
                throw PatternError(unknown_placeholder(raw.text));
            pieces.push_back({{}, key, raw.width});
        }
        segments_.push_back(std::move(pieces));
    }
}

namespace {

QString padded(const QString &value, int width)
{
    const QString trimmed = value.trimmed();
    // Width 0 or an empty value skips padding, and a value with any non-digit, such as "3/12", is
    // returned trimmed and unpadded.
    if (width <= 0 || trimmed.isEmpty())
        return trimmed;
    // Digits of any script count (full-width ones too); the number keeps its value.
    QString digits;
    for (const char32_t code_point : trimmed.toUcs4()) {
        if (QChar::category(code_point) != QChar::Number_DecimalDigit)
            return trimmed;
        digits += QChar(u'0' + QChar::digitValue(code_point));
    }
    // Leading zeros past the width are removed and short numbers are padded, so "007" at width 2
    // gives "07" and "5" at width 3 gives "005"; longer numbers keep all their digits.
    while (digits.size() > width && digits.front() == u'0')
        digits.remove(0, 1);
    return digits.rightJustified(width, u'0');
}

} // namespace

BuiltName NameFromTagsPattern::build(const Track &track, qint64 fallback_track_number,
                                     SafeParts *known_parts) const
{
    BuiltName built;
    const QString current_name = last_path_component(track.path);
    const QString extension = file_extension(current_name).toLower();
    // The folder is the original path's prefix with its trailing separator, and the built name is
    // relative to it.
    const QString folder = track.path.left(track.path.size() - current_name.size());

    const auto value_of = [&](const Piece &piece, int title_limit) -> QString {
        QString value = track.tag_value(piece.key).toString();
        // An empty track tag falls back to the number the caller supplies.
        if (piece.key == u"track" && value.trimmed().isEmpty())
            value = QString::number(fallback_track_number);
        // A title limit of -1 means no shortening; the cut comes before padding and sanitising.
        if (piece.key == u"title" && title_limit >= 0)
            value = value.trimmed().left(title_limit);
        return padded(value, piece.width);
    };
    // known_parts caches each raw part's safe form and fixes across calls, so plan_renames
    // sanitises a repeated folder or name only once; the cached fixes are still added to every
    // caller's list.
    const auto safe_part = [&](const QString &text, std::vector<NameFix> *fixes) -> QString {
        if (!known_parts)
            return safe_name_part(text, fixes);
        auto known = known_parts->constFind(text);
        if (known == known_parts->constEnd()) {
            std::vector<NameFix> part_fixes;
            QString part = safe_name_part(text, &part_fixes);
            known = known_parts->insert(text, {std::move(part), std::move(part_fixes)});
        }
        for (const NameFix fix : known->second)
            add_fix(fixes, fix);
        return known->first;
    };
    const auto compose = [&](int title_limit, std::vector<NameFix> *fixes) -> QString {
        QStringList parts;
        for (std::size_t s = 0; s < segments_.size(); ++s) {
            const bool last = s + 1 == segments_.size();
            QString text;
            for (const Piece &piece : segments_[s])
                text += piece.key.isEmpty() ? piece.literal : value_of(piece, title_limit);
            QString part = safe_part(text, fixes);
            // A part that sanitises to nothing becomes "_" for a folder; for the file it becomes
            // the current stem, or "Untitled" if that is empty too.
            if (part.isEmpty()) {
                add_fix(fixes, NameFix::EmptyPart);
                if (last) {
                    part = sanitize_filename_component(file_stem(current_name));
                    if (part.isEmpty())
                        part = tr("Untitled", "無題");
                } else {
                    part = u"_"_s;
                }
            }
            parts << part;
        }
        // The old extension is kept in lowercase, e.g. ".MP3" becomes ".mp3" on the new name.
        return parts.join(u'/') + extension;
    };

    built.relative = compose(-1, &built.fixes);
    // overflow is how many characters the full path is past MAX_PATH_LENGTH, and the title is cut
    // by that much while keeping at least one character; e.g. a 40-character title with an
    // overflow of 15 keeps 25.
    const qsizetype overflow = folder.size() + built.relative.size() - MAX_PATH_LENGTH;
    if (overflow > 0) {
        add_fix(&built.fixes, NameFix::Shortened);
        const int title_length = int(track.title.trimmed().size());
        // The second compose passes nullptr for fixes, because the first pass has already recorded
        // them.
        QString shorter = compose(std::max(1, int(title_length - overflow)), nullptr);
        // Still too long (long folders, no title in the pattern): cut the end of the file's stem.
        const qsizetype still = folder.size() + shorter.size() - MAX_PATH_LENGTH;
        if (still > 0) {
            const qsizetype slash = shorter.lastIndexOf(u'/');
            QString stem = file_stem(shorter.mid(slash + 1));
            // The stem keeps at least one character, and trailing spaces and dots are chopped
            // again so the shortened name does not end in either.
            stem = stem.left(std::max<qsizetype>(1, stem.size() - still));
            while (stem.size() > 1 && (stem.endsWith(u' ') || stem.endsWith(u'.')))
                stem.chop(1);
            shorter = shorter.left(slash + 1) + stem + extension;
        }
        built.relative = shorter;
    }
    // Sorting puts the fixes in the enum's order, whichever check found them first.
    std::sort(built.fixes.begin(), built.fixes.end());
    return built;
}

std::vector<RenamePlanRow> plan_renames(const std::vector<RenameInput> &inputs,
                                        const NameFromTagsPattern &pattern,
                                        const std::function<bool(const QString &)> &exists_function)
{
    FolderNames disk;
    // Without a supplied check, existence is looked up through a FolderNames object that lives
    // only for this call.
    const auto exists =
        exists_function ? exists_function : [&disk](const QString &path) { return disk.exists(path); };
    std::vector<RenamePlanRow> plan;
    plan.reserve(inputs.size());
    QHash<QString, int> destinations; // folded destination path → first row
    NameFromTagsPattern::SafeParts known_parts;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const Track &track = *inputs[i].track;
        RenamePlanRow row{track.path, track.path, {}, {}};
        // A CUE track keeps its own path as its destination, so it counts as unchanged and takes
        // part only in the duplicate check.
        if (!track.is_cue_track()) {
            const BuiltName built = pattern.build(track, inputs[i].fallback_track_number, &known_parts);
            const QString name = last_path_component(track.path);
            row.to = track.path.left(track.path.size() - name.size()) + built.relative;
            row.fixes = built.fixes;
        }
        plan.push_back(row);
    }
    for (std::size_t i = 0; i < plan.size(); ++i) {
        RenamePlanRow &row = plan[i];
        // Destinations are compared case-folded, so names that differ only in letter case collide.
        const QString folded = case_fold(row.to);
        const auto earlier = destinations.constFind(folded);
        if (earlier != destinations.constEnd()) {
            // Both rows of a clash are marked: the later row names the first, and the first, if
            // not yet marked, names the later one; row numbers are 1-based.
            row.collision = tr("Same new name as row %1", "%1 行目と同じ新しい名前").arg(*earlier + 1);
            RenamePlanRow &first = plan[std::size_t(*earlier)];
            if (first.collision.isEmpty())
                first.collision = tr("Same new name as row %1", "%1 行目と同じ新しい名前").arg(i + 1);
            continue;
        }
        destinations.insert(folded, int(i));
        // An unchanged row, or a rename that changes only letter case, is not checked against the
        // disk, because the file found there would be its own.
        if (!row.changes() || case_fold(row.from) == folded)
            continue;
        // Another file already has the name; one of the renamed files counts too, since the
        // renames happen one after another.
        if (exists(row.to)) {
            row.collision = tr("A file with this name already exists", "同名のファイルが既にあります");
            continue;
        }
        const QString from_lrc = lrc_path_for_audio(row.from);
        const QString to_lrc = lrc_path_for_audio(row.to);
        // A lyrics clash is reported only when the source has a sidecar and a different sidecar
        // already sits at the target's .lrc path.
        if (exists(from_lrc) && exists(to_lrc) && case_fold(from_lrc) != case_fold(to_lrc))
            row.collision = tr("A synchronized lyrics file with this name already exists",
                               "同名の同期歌詞ファイルが既にあります");
    }
    return plan;
}

bool plan_has_collision(const std::vector<RenamePlanRow> &plan)
{
    return std::any_of(plan.begin(), plan.end(),
                       [](const RenamePlanRow &row) { return !row.collision.isEmpty(); });
}

} // namespace vellora
