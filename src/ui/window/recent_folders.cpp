/*
 * Remembers, for each kind of file, the folder its last choice came from, and proposes where the
 * next dialog of that kind opens. Each kind maps to its own settings key: folder() reads the key
 * and falls back to standard locations, remember() writes it, and proposal() joins a file name
 * onto folder().
 */
#include "ui/window/recent_folders.h"

#include "core/settings_keys.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace vellora {

namespace {

// UpdatePackage and any value outside the enum both reach the update-folder key after the switch,
// so every call yields a key.
const char *key_of(FileKind kind)
{
    switch (kind) {
    case FileKind::Audio:
        return key::AUDIO_FOLDER;
    case FileKind::Playlist:
        return key::PLAYLIST_FOLDER;
    case FileKind::Image:
        return key::IMAGE_FOLDER;
    case FileKind::UpdatePackage:
        break;
    }
    return key::UPDATE_FOLDER;
}

QString first_existing(QStandardPaths::StandardLocation location)
{
    for (const QString &folder : QStandardPaths::standardLocations(location)) {
        if (QFileInfo(folder).isDir())
            return folder;
    }
    return {};
}

} // namespace

QString RecentFolders::folder(FileKind kind) const
{
    // A stored folder that has since been removed or renamed fails the isDir test and is passed
    // over instead of opened.
    const QString stored = SettingsReader(settings_).raw(key_of(kind)).toString();
    if (!stored.isEmpty() && QFileInfo(stored).isDir())
        return stored;
    // Never the working folder the program happened to start in.
    if (kind == FileKind::Image) {
        if (const QString pictures = first_existing(QStandardPaths::PicturesLocation); !pictures.isEmpty())
            return pictures;
    }
    if (const QString music = first_existing(QStandardPaths::MusicLocation); !music.isEmpty())
        return music;
    return QDir::homePath();
}

void RecentFolders::remember(FileKind kind, const QString &chosen)
{
    if (chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    settings_.setValue(QString::fromLatin1(key_of(kind)), QDir::cleanPath(folder));
}

QString RecentFolders::proposal(FileKind kind, const QString &name) const
{
    const QString where = folder(kind);
    return where.isEmpty() ? name : QDir(where).filePath(name);
}

} // namespace vellora
