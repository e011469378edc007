#pragma once

#include "core/errors.h"
#include "core/track.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vellora {

// User patterns between file names and tags. A pattern is text with placeholders between percent
// signs: any tag key of the schema (%title%, %albumartist%, %rating wmp%; %disc% and %tracknumber%
// stand for "discnumber" and "track"), %dummy% for a part that is skipped, and "/" between the
// names of folders. Keys are matched ignoring letter case.

// A pattern that cannot be used; the message is ready for the user.
class PatternError : public UserError
{
public:
    using UserError::UserError;
};

// The schema key a placeholder name stands for, or empty when there is none.
QString pattern_placeholder_key(const QString &name);

// Tags from file names ------------------------------------------------------------------------

using TagValues = std::vector<std::pair<QString, QString>>;

// A pattern over the file name without its extension and, with "/", the names of the folders
// above it: "%albumartist%/%album%/%track% %title%". Values are trimmed; a placeholder takes at
// least one character and as few as the rest of the pattern allows (so "%track% - %title%" gives
// "03" and "Artist - Title" for "03 - Artist - Title").
class TagsFromNamePattern
{
public:
    // Throws PatternError for an empty pattern, an unknown or unclosed placeholder, or a
    // placeholder standing right after another one (nothing could tell them apart).
    explicit TagsFromNamePattern(const QString &pattern);

    // The keys the pattern fills, in pattern order, each once.
    const QStringList &keys() const { return keys_; }
    // The values for the file at `path`, in pattern order, or nothing when the name does not match.
    std::optional<TagValues> match(const QString &path) const;

private:
    struct Compiled;
    std::shared_ptr<const Compiled> compiled_;
    QStringList keys_;
};

// Names from tags -------------------------------------------------------------------------------

// What making a name safe changed, so that a preview can show it.
enum class NameFix {
    CharactersReplaced, // characters no Windows file name may hold, or control characters
    EdgesTrimmed,       // dots and spaces removed from the end (or the start)
    ReservedName,       // a device name (CON, PRN, AUX, NUL, COM1–COM9, LPT1–LPT9) avoided
    EmptyPart,          // a part that came out empty replaced
    Shortened,          // the whole path was too long: shortened at the title
};
QString name_fix_text(NameFix fix);

// The longest path a built name may give (the folder of the file included).
inline constexpr int MAX_PATH_LENGTH = 259;

// One part of a file name made safe: the rules of `sanitize_filename_component`, with device names
// avoided also when an extension follows them ("con.txt" → "_con.txt"). `fixes` receives what changed.
QString safe_name_part(const QString &text, std::vector<NameFix> *fixes = nullptr);

struct BuiltName
{
    QString relative;           // below the file's folder, "/" between folders, extension included
    std::vector<NameFix> fixes; // each kind once, in the order of NameFix
};

// A name for the record from a pattern: %key% is the tag's value, %key:N% pads a number to N digits
// with zeros ("%track:2%" gives 03), "/" makes folders below the file's current folder. The
// extension is the file's own, in lower case. Throws PatternError for a pattern that cannot be used.
class NameFromTagsPattern
{
public:
    explicit NameFromTagsPattern(const QString &pattern);

    // Parts already made safe, by their text, with what was fixed in them: the names of many rows
    // share most of their parts (folders of the same artist or album), so a run over many rows
    // makes each part safe once.
    using SafeParts = QHash<QString, std::pair<QString, std::vector<NameFix>>>;
    BuiltName build(const Track &track, qint64 fallback_track_number, SafeParts *known_parts = nullptr) const;

private:
    struct Piece
    {
        QString literal; // text, when key is empty
        QString key;
        int width = 0;
    };
    std::vector<std::vector<Piece>> segments_;
};

// A planned rename of one file and its LRC sidecar.
struct RenamePlanRow
{
    QString from; // the current absolute path
    QString to;   // the new absolute path (equal to `from` when nothing changes)
    std::vector<NameFix> fixes;
    QString collision; // why the rename cannot be made (user-ready), empty when it can
    bool changes() const { return from != to; }
};

// The renames a pattern gives for the records, with collisions marked: two rows to one name
// (ignoring letter case, as Windows does), or a name another file or sidecar already has. CUE
// tracks keep their names. `exists` tells whether anything is at a path (by default the real file
// system, each folder listed once: see FolderNames).
struct RenameInput
{
    const Track *track;
    qint64 fallback_track_number; // used when the track number is empty (the row number plus one)
};
std::vector<RenamePlanRow> plan_renames(const std::vector<RenameInput> &inputs,
                                        const NameFromTagsPattern &pattern,
                                        const std::function<bool(const QString &)> &exists = {});
bool plan_has_collision(const std::vector<RenamePlanRow> &plan);

} // namespace vellora
