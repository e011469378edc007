#include "core/batch_rename.h"

#include "core/errors.h"
#include "core/file_names.h"
#include "core/file_ops.h"
#include "core/i18n.h"
#include "core/lrc.h"
#include "core/text_util.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

struct Step
{
    QString from, to;
};

// The position just after the last separator of the path ("/" or "\\"), 0 when it has none.
qsizetype name_start(const QString &path)
{
    return std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1;
}

} // namespace

bool FolderNames::exists(const QString &path)
{
    const qsizetype start = name_start(path);
    const QString name = path.mid(start);
    if (start == 0 || name.isEmpty())
        return path_exists(path);
    const Listing names = listing(path.left(start));
    return names ? names->contains(case_fold(name)) : path_exists(path);
}

FolderNames::Listing FolderNames::listing(const QString &folder)
{
    if (const auto known = folders_.constFind(folder); known != folders_.constEnd())
        return *known;
    Listing names = QSet<QString>{};
    if (!known_missing(folder)) {
        const QFileInfo info(folder);
        if (info.isDir()) {
            QDirIterator entries(folder,
                                 QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            while (entries.hasNext())
                names->insert(case_fold(entries.nextFileInfo().fileName()));
            if (names->isEmpty() && !info.isReadable())
                names.reset();
        } else {
            note_missing_above(folder);
        }
    }
    folders_.insert(folder, names);
    return names;
}

bool FolderNames::known_missing(const QString &folder) const
{
    // The nearest folder above that is known decides: a missing folder, or one whose listing lacks
    // the next name on the way down, means this one is missing too.
    QString inner = folder.chopped(1);
    for (qsizetype start = name_start(inner); start > 0 && start < inner.size(); start = name_start(inner)) {
        const QString parent = inner.left(start);
        if (const auto known = folders_.constFind(parent); known != folders_.constEnd())
            return known->has_value() && !(*known)->contains(case_fold(inner.mid(start)));
        inner = parent.chopped(1);
    }
    return false;
}

void FolderNames::note_missing_above(const QString &folder)
{
    // The missing folders above a missing one are noted too (up to the first that exists, which
    // is not listed for this), so that other new folders below them need no look at the disk.
    QString inner = folder.chopped(1);
    for (qsizetype start = name_start(inner); start > 0 && start < inner.size(); start = name_start(inner)) {
        const QString parent = inner.left(start);
        if (folders_.contains(parent) || QFileInfo(parent).isDir())
            return;
        folders_.insert(parent, QSet<QString>{});
        inner = parent.chopped(1);
    }
}

std::vector<FileMove>
move_files_with_sidecars(const std::vector<FileMove> &moves,
                         const std::function<void(const QString &, const QString &)> &rename)
{
    const auto do_rename =
        rename ? rename : [](const QString &from, const QString &to) { rename_file(from, to); };

    // Check everything first: nothing moves when any move cannot be made.
    std::vector<FileMove> planned;
    std::vector<Step> steps; // audio and sidecar renames, in order
    QSet<QString> targets;
    QSet<QString> sources;
    for (const FileMove &move : moves)
        sources.insert(case_fold(move.from));
    const auto claim = [&](const QString &path, const QString &message) {
        const QString folded = case_fold(path);
        if (targets.contains(folded) || sources.contains(folded) || path_exists(path))
            throw UserError(message.arg(last_path_component(path)));
        targets.insert(folded);
    };
    for (const FileMove &move : moves) {
        if (case_fold(move.from) == case_fold(move.to))
            continue;
        if (!QFileInfo(move.from).isFile())
            throw UserError(tr("The file no longer exists: %1", "ファイルが見つかりません: %1")
                                .arg(last_path_component(move.from)));
        claim(move.to,
              tr("A file with the same name already exists: %1", "同名のファイルが既にあります: %1"));
        steps.push_back({move.from, move.to});
        const QString from_lrc = lrc_path_for_audio(move.from);
        const QString to_lrc = lrc_path_for_audio(move.to);
        if (QFileInfo(from_lrc).isFile() && case_fold(from_lrc) != case_fold(to_lrc)) {
            sources.insert(case_fold(from_lrc));
            claim(to_lrc, tr("A synchronized lyrics file with the destination name already exists: %1",
                             "変更先と同名の同期歌詞ファイルが既にあります: %1"));
            steps.push_back({from_lrc, to_lrc});
        }
        planned.push_back(move);
    }

    std::vector<Step> done;
    try {
        for (const Step &step : steps) {
            const QString folder = QFileInfo(step.to).absolutePath();
            if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
                throw UserError(
                    tr("The folder cannot be created: %1", "フォルダーを作成できません: %1").arg(folder));
            do_rename(step.from, step.to);
            done.push_back(step);
        }
    } catch (...) {
        // Put back what was moved, newest first; a file that cannot go back is reported as such.
        QStringList stuck;
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            try {
                do_rename(it->to, it->from);
            } catch (const std::exception &) {
                stuck << it->to;
            }
        }
        if (!stuck.isEmpty())
            throw UserError(tr("Renaming failed and these files could not be given their old names back: %1",
                               "名前の変更に失敗し、次のファイルを元の名前に戻せませんでした: %1")
                                .arg(stuck.join(u", "_s)));
        throw;
    }
    return planned;
}

std::vector<FileMove> reversed_moves(const std::vector<FileMove> &moves)
{
    std::vector<FileMove> back;
    back.reserve(moves.size());
    for (auto it = moves.rbegin(); it != moves.rend(); ++it)
        back.push_back({it->to, it->from});
    return back;
}

} // namespace vellora
