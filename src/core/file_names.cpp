/*
 * Derives and cleans file names. It splits names into stem and extension, finds the accepted files
 * under the given paths while reporting those that cannot be read, sanitizes text into a name
 * component, and builds "track_title" or "disc_track_title" names from a track's tags.
 * sanitize_filename_component backs filename_tag_number and build_tag_filename.
 * prepare_track_for_save fills a missing track number from the row and calls build_tag_filename
 * unless the pattern is "off" or the track is a CUE track.
 */
#include "core/file_names.h"

#include "core/file_ops.h"
#include "core/i18n.h"
#include "core/text_codecs.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace vellora {

using namespace Qt::StringLiterals;

// The extension starts at the last dot. A leading dot (".hidden") or a trailing dot gives no
// extension, and "a.tar.gz" gives ".gz".
QString file_extension(const QString &file_name)
{
    const qsizetype dot = file_name.lastIndexOf(u'.');
    if (dot <= 0 || dot == file_name.size() - 1)
        return {};
    return file_name.mid(dot);
}

// For example, "song.flac" gives "song", and ".hidden" stays whole.
QString file_stem(const QString &file_name)
{
    return file_name.left(file_name.size() - file_extension(file_name).size());
}

QString last_path_component(const QString &path)
{
    // Both separator kinds count, so a path without either returns whole.
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1);
}

namespace {

// Trailing spaces and dots are always removed, leading ones only when front is true. For example,
// " .a b. " with front gives "a b".
QString trim_spaces_and_dots(const QString &text, bool front)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    if (front) {
        while (begin < end && (text[begin] == u' ' || text[begin] == u'.'))
            ++begin;
    }
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'.'))
        --end;
    return text.mid(begin, end - begin);
}

bool is_device_name(const QString &name)
{
    // The pattern is anchored and the whole upper-cased name must match, so "con" is a device name
    // but "con.mp3" is not.
    static const QRegularExpression device(u"^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])$"_s);
    return device.match(name.toUpper()).hasMatch();
}

// Decimal digits of any script as an ASCII number without leading zeros; empty if not all digits.
QString decimal_digits(const QString &text)
{
    // For example, fullwidth "０７" gives "7", "000" gives "0", and "7a" gives "" because it is not
    // all digits.
    QString digits;
    for (const char32_t code_point : text.toUcs4()) {
        if (QChar::category(code_point) != QChar::Number_DecimalDigit)
            return {};
        digits += QChar(u'0' + QChar::digitValue(code_point));
    }
    while (digits.size() > 1 && digits.front() == u'0')
        digits.remove(0, 1);
    return digits;
}

QString pad_two(const QString &digits)
{
    // For example, "7" becomes "07", while "123" stays as it is.
    return digits.size() < 2 ? digits.rightJustified(2, u'0') : digits;
}

} // namespace

namespace {

QString undecodable_name_reason()
{
    return tr("The file name is not valid in the system's encoding (UTF-8), so the file cannot be opened.",
              "ファイル名がシステムの文字コード（UTF-8）として正しくないため、ファイルを開けません。");
}

// Why a file that discovery met cannot be read, or nothing. `missing_is_fine` keeps a named path
// that simply does not exist (its record then shows the path alone, as before).
std::optional<QString> unreadable_reason(const QString &path, bool missing_is_fine)
{
    const std::error_code error = access_error(path);
    // A missing path whose name contains U+FFFD gets the undecodable-name reason instead of the
    // OS's not-found text.
    if (error == std::errc::no_such_file_or_directory) {
        if (path.contains(QChar::ReplacementCharacter))
            return undecodable_name_reason();
        if (missing_is_fine)
            return std::nullopt;
    }
    // Any other access failure is described by the OS message.
    if (error)
        return QString::fromLocal8Bit(error.message().c_str());
    // The path exists but is, for example, a FIFO or a device.
    if (!is_regular_file(path))
        return tr("This is not a regular file.", "通常のファイルではありません。");
    return std::nullopt;
}

} // namespace

// Returns resolved paths in discovery order, unique by case-folded resolved path. folded_paths,
// when given, runs parallel to the result. problems, when given, gets "name: reason" lines, each
// line at most once.
QStringList discover_files(const QStringList &paths, const std::function<bool(const QString &)> &accept,
                           QStringList *problems, QStringList *folded_paths)
{
    QStringList found;
    QSet<QString> seen;
    QSet<QString> reported; // a path both named and found below a named folder is reported once
    const auto report = [&](const QString &path, const QString &reason) {
        const QString line = last_path_component(path) + u": "_s + reason;
        if (problems && !reported.contains(line)) {
            reported.insert(line);
            *problems << line;
        }
    };
    const auto report_undecodable = [&](const QString &folder) {
        if (!problems)
            return;
        // Undecodable folders are always reported, while files are reported only when accept takes
        // their name.
        for (const UndecodableEntry &entry : undecodable_names(folder)) {
            if (entry.is_folder || accept(entry.name))
                report(entry.name, undecodable_name_reason());
        }
    };
    // For a named file: resolves links, then drops a path whose folded form was already found.
    const auto consider = [&](const QString &candidate) {
        if (!accept(candidate))
            return;
        const QString resolved = resolved_path(candidate);
        const QString folded = case_fold(resolved);
        if (seen.contains(folded))
            return;
        seen.insert(folded);
        found << resolved;
        if (folded_paths)
            *folded_paths << folded;
    };
    for (const QString &path : paths) {
        if (!QFileInfo(path).isDir()) {
            if (!accept(path))
                continue;
            // A named path that simply does not exist gets no reason, so it still goes to consider
            // and appears in the result.
            if (const std::optional<QString> reason = unreadable_reason(path, true);
                reason && !QFileInfo(path).isDir())
                report(path, *reason);
            else
                consider(path);
            continue;
        }
        // Below a resolved folder (links to folders are not followed) every file's path is already
        // resolved, unless the file itself is a link: only those need resolving again. Folders and
        // entries that are not regular files are listed too, so that a folder that cannot be
        // entered, a FIFO or device named like audio, a dangling link or a name that cannot be
        // opened is reported rather than passed over.
        // Names the listing passes over (not valid in the system's encoding) are looked for apart.
        const QString root = resolved_path(path);
        // The root is checked for undecodable names before the walk, because the iterator passes
        // those entries over.
        report_undecodable(root);
        QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // A folder link is skipped, since the walk does not follow links. A folder that cannot
            // be accessed is reported, and any other folder is checked for undecodable names.
            if (it.fileInfo().isDir()) {
                if (!it.fileInfo().isSymLink()) {
                    if (const std::error_code error = access_error(file))
                        report(file, QString::fromLocal8Bit(error.message().c_str()));
                    else
                        report_undecodable(file);
                }
                continue;
            }
            if (!accept(file))
                continue;
            // Accepted names that are not regular files are reported, with the default text when
            // no specific reason is found.
            if (!it.fileInfo().isFile()) {
                report(file,
                       unreadable_reason(file, false)
                           .value_or(tr("This is not a regular file.", "通常のファイルではありません。")));
                continue;
            }
            // Only links need resolving, since the root itself was resolved.
            const QString resolved = it.fileInfo().isSymLink() ? resolved_path(file) : file;
            const QString folded = case_fold(resolved);
            if (seen.contains(folded))
                continue;
            seen.insert(folded);
            found << resolved;
            if (folded_paths)
                *folded_paths << folded;
        }
    }
    return found;
}

bool replaced_in_file_names(char32_t code_point)
{
    static const QString forbidden = u"<>:\"/\\|?*"_s;
    // The bound keeps the check to one UTF-16 unit, since the forbidden characters are all ASCII.
    if (code_point < 0x10000 && forbidden.contains(QChar(char16_t(code_point))))
        return true;
    switch (QChar::category(code_point)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return true;
    default:
        // Any other character that CP932 cannot encode is replaced too.
        return !encodable_in_cp932(code_point);
    }
}

QString sanitize_filename_component(const QString &text)
{
    static const QRegularExpression white_space(u"\\s+"_s, QRegularExpression::UseUnicodePropertiesOption);

    QString result;
    // NFKC runs first, so compatibility forms such as fullwidth letters are checked in their plain
    // form. For example, "AC/DC: Live?" becomes "AC DC  Live " and ends as "AC DC Live".
    for (const char32_t code_point : text.normalized(QString::NormalizationForm_KC).toUcs4()) {
        if (replaced_in_file_names(code_point))
            result += u' ';
        else
            result += QString::fromUcs4(&code_point, 1);
    }
    // Runs of white space shrink to one space, then spaces and dots are trimmed from both ends.
    result = trim_spaces_and_dots(result.replace(white_space, u" "_s), true);
    // For example, "CON" becomes "_CON".
    if (is_device_name(result))
        result.prepend(u'_');
    // The length is capped at 180 UTF-16 units, and trailing spaces and dots are trimmed again
    // because the cut may end on one.
    return trim_spaces_and_dots(result.left(180), false);
}

// For example, " 3 " gives "03". "3/12" is not all digits, so it is sanitized to "3 12". An empty
// value with fallback 5 gives "05".
QString filename_tag_number(const QString &value, qint64 fallback)
{
    const QString trimmed = value.trimmed();
    if (!trimmed.isEmpty()) {
        if (const QString digits = decimal_digits(trimmed); !digits.isEmpty())
            return pad_two(digits);
        if (const QString sanitized = sanitize_filename_component(trimmed); !sanitized.isEmpty())
            return sanitized;
    }
    return pad_two(QString::number(fallback));
}

// For example, track "3", title "Intro" and a file named a.FLAC give "03_Intro.flac". With
// disc_track_title and an empty disc number the result is "01_03_Intro.flac".
QString build_tag_filename(const Track &track, qint64 fallback_track_number, const QString &pattern)
{
    const QString track_part = filename_tag_number(track.track_number, fallback_track_number);
    const QString current_name = last_path_component(track.path);
    QString title_part = sanitize_filename_component(track.title);
    // An empty title falls back to the current file stem, then to the translated "Untitled".
    if (title_part.isEmpty())
        title_part = sanitize_filename_component(file_stem(current_name));
    if (title_part.isEmpty())
        title_part = tr("Untitled", "無題");
    const QString extension = file_extension(current_name).toLower();
    if (pattern == u"disc_track_title")
        return filename_tag_number(track.disc_number, 1) + u'_' + track_part + u'_' + title_part + extension;
    return track_part + u'_' + title_part + extension;
}

} // namespace vellora

namespace vellora {

void prepare_track_for_save(Track &track, qint64 row, const QString &pattern)
{
    // An empty track number becomes row + 1 in two digits, so row 4 gives "05". Because of this,
    // build_tag_filename's fallback is reached only when the number sanitizes to nothing.
    if (track.track_number.trimmed().isEmpty())
        track.track_number = QString::number(row + 1).rightJustified(2, u'0');
    if (pattern != u"off" && !track.is_cue_track())
        track.filename = build_tag_filename(track, row + 1, pattern);
}

} // namespace vellora
