#pragma once

#include <QString>

class QSettings;

namespace vellora {

// The kinds of file the window's file dialogs ask for; each remembers its own folder.
enum class FileKind { Audio, Playlist, Image, UpdatePackage };

// The folder each kind of file was last chosen from, kept in the settings store, so that the next
// dialog of that kind opens there.
class RecentFolders
{
public:
    explicit RecentFolders(QSettings &settings) : settings_(settings) {}

    // The remembered folder while it exists; otherwise the pictures folder for images and the
    // music folder for the rest, or the home folder where there is none.
    QString folder(FileKind kind) const;
    // Remembers the folder of a chosen file, or a chosen folder itself. Empty choices are ignored.
    void remember(FileKind kind, const QString &chosen);
    // `name` inside the remembered folder of the kind, for save dialogs.
    QString proposal(FileKind kind, const QString &name) const;

private:
    QSettings &settings_;
};

} // namespace vellora
