/*
 * Offers, installs and removes the background image and keeps its path in the settings. Install
 * checks that the file decodes and has an accepted extension. It copies the file into the data
 * folder through a temporary sibling and replace_file, then deletes other custom_background.*
 * files. Finally it stores the path and loads the image into the canvas. restore runs at start-up:
 * it first moves an image kept in a legacy folder into the data folder, then loads it. Failures
 * show warnings, except during migration, where they are swallowed.
 */
#include "ui/window/background_image_options.h"

#include "core/errors.h"
#include "core/file_ops.h"
#include "core/i18n.h"
#include "core/settings_keys.h"
#include "core/track.h"
#include "ui/dialogs.h"
#include "ui/window/background_canvas.h"
#include "ui/window/recent_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSettings>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

const QString TITLE = u"Background Image"_s;
const QString INSTALLED_PREFIX = u"custom_background."_s;

// Copies a file with its modification and access times; the copy replaces nothing.
void copy_with_times(const QString &from, const QString &to)
{
    // The old target is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(to);
    QFile source(from);
    if (!source.copy(to))
        throw UserError(source.errorString());
    QFile copied(to);
    // The times are copied best effort: if the copy cannot be opened, it keeps new times and no
    // error is raised.
    if (copied.open(QIODevice::ReadWrite)) {
        const QFileInfo info(from);
        copied.setFileTime(info.lastModified(), QFileDevice::FileModificationTime);
        copied.setFileTime(info.lastRead(), QFileDevice::FileAccessTime);
    }
}

// Copies `from` to `target` through a temporary sibling named `temporary`, moved over the target
// in one step, unless both name the same file.
void copy_into_place(const QString &from, const QString &target, const QString &temporary)
{
    // Paths are compared after resolving; copying a file onto itself would delete it in
    // copy_with_times.
    if (resolved_path(from) == resolved_path(target))
        return;
    copy_with_times(from, temporary);
    try {
        replace_file(temporary, target);
    } catch (...) {
        // The temporary is deleted before the error propagates, so a failed replace leaves no
        // pending file behind.
        QFile::remove(temporary);
        throw;
    }
}

QString lower_extension(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Example: "Photo.JPG" gives ".jpg"; a name without a suffix gives an empty string, which
    // IMAGE_EXTENSIONS never contains.
    return suffix.isEmpty() ? QString() : u'.' + suffix;
}

} // namespace

const QStringList BackgroundImageOptions::IMAGE_EXTENSIONS = {u".jpg"_s, u".jpeg"_s, u".png"_s, u".bmp"_s,
                                                              u".webp"_s};

BackgroundImageOptions::BackgroundImageOptions(QSettings &settings, BackgroundCanvas &canvas,
                                               Dialogs &dialogs, QString data_folder,
                                               QStringList legacy_folders, StatusSink show_status)
    : settings_(settings), canvas_(canvas), dialogs_(dialogs), data_folder_(std::move(data_folder)),
      legacy_folders_(std::move(legacy_folders)), show_status_(std::move(show_status))
{
}

void BackgroundImageOptions::store_path(const QString &path)
{
    // sync writes the value out at once.
    settings_.setValue(QString::fromLatin1(key::BACKGROUND_IMAGE), path);
    settings_.sync();
}

void BackgroundImageOptions::restore()
{
    const QString path = migrate_saved_background_image(SettingsReader(settings_).background_image());
    // An empty stored path is left alone; only a path that fails to load is cleared.
    if (!path.isEmpty() && !canvas_.set_background_image(path))
        store_path(QString());
}

void BackgroundImageOptions::show_background_image_options(QWidget *parent)
{
    const bool has_image = canvas_.has_background_image();
    // The returned index follows the list order: 0 is choose, and 1 is remove, which exists only
    // when an image is shown.
    QList<Dialogs::Choice> choices = {{u"Choose / Replace Image…"_s, QMessageBox::ActionRole}};
    if (has_image)
        choices.append({u"Remove Current Image"_s, QMessageBox::DestructiveRole});
    const int choice =
        dialogs_.ask_choice(parent, TITLE,
                            u"Choose a background image for Vellora.\nThe image will keep its aspect "
                            "ratio and a smoke overlay will preserve text readability."_s,
                            choices);
    if (choice == 0) {
        RecentFolders folders(settings_);
        const QString file = dialogs_.ask_open_file(
            parent, u"Choose Background Image"_s,
            u"Images (*.jpg *.jpeg *.png *.bmp *.webp);;All files (*.*)"_s, folders.folder(FileKind::Image));
        if (!file.isEmpty()) {
            folders.remember(FileKind::Image, file);
            install_background_image(file, parent);
        }
    } else if (choice == 1 && has_image) {
        remove_background_image(parent);
    }
}

bool BackgroundImageOptions::install_background_image(const QString &file_name, QWidget *parent)
{
    // Decoding is checked first, so a file that is not an image gets the load warning whatever its
    // extension.
    if (!QFileInfo(file_name).isFile() || QImageReader(file_name).read().isNull()) {
        dialogs_.warn(parent, TITLE, u"The selected file could not be loaded as an image."_s);
        return false;
    }
    const QString extension = lower_extension(file_name);
    if (!IMAGE_EXTENSIONS.contains(extension)) {
        dialogs_.warn(parent, TITLE, u"Please select a JPG, PNG, BMP, or WebP image."_s);
        return false;
    }
    try {
        if (!QDir().mkpath(data_folder_))
            throw FileSystemError(last_os_error(), data_folder_);
        const QDir folder(data_folder_);
        // The name follows the extension, so a new image of another type lands beside the old one;
        // the loop below deletes the old one.
        const QString target = folder.absoluteFilePath(u"custom_background"_s + extension);
        copy_into_place(file_name, target, folder.absoluteFilePath(u".background_pending"_s + extension));
        // Hidden files are listed too. Pending temporaries start with "." and so do not match. The
        // startsWith test keeps only names that begin with the prefix exactly.
        const QFileInfoList earlier =
            folder.entryInfoList({INSTALLED_PREFIX + u'*'}, QDir::Files | QDir::Hidden);
        for (const QFileInfo &other : earlier) {
            if (other.absoluteFilePath() == target || !other.fileName().startsWith(INSTALLED_PREFIX))
                continue;
            QFile file(other.absoluteFilePath());
            // A failed deletion stops before the path is stored, though the new copy is already in
            // place.
            if (!file.remove())
                throw UserError(file.errorString());
        }
        store_path(target);
        // The path is stored before the canvas loads it; a failure to read it back is reported
        // through the same warning.
        if (!canvas_.set_background_image(target))
            throw UserError(u"The copied image could not be read back."_s);
    } catch (const std::exception &error) {
        dialogs_.warn(parent, TITLE,
                      u"The background image could not be saved.\n\n"_s + error_message(error));
        return false;
    }
    // Shown for 5000 ms, with its English and Japanese texts passed to tr.
    show_status_(vellora::tr("Custom background image applied.", "カスタム背景画像を設定しました。"), 5000);
    return true;
}

QString BackgroundImageOptions::migrate_saved_background_image(const QString &stored_path)
{
    const QFileInfo stored(stored_path);
    // An empty or missing file is returned unchanged; restore then fails to load a missing one and
    // clears the setting.
    if (stored_path.isEmpty() || !stored.isFile())
        return stored_path;
    // Resolved paths are compared, so a legacy folder reached by another spelling or link still
    // matches.
    const QString folder = resolved_path(stored.absolutePath());
    bool in_legacy_folder = false;
    for (const QString &legacy : legacy_folders_)
        in_legacy_folder = in_legacy_folder || resolved_path(legacy) == folder;
    if (!in_legacy_folder)
        return stored_path;
    try {
        if (!QDir().mkpath(data_folder_))
            return stored_path;
        const QDir data(data_folder_);
        // The file keeps its own name, not the custom_background prefix, and the legacy copy is
        // left where it was.
        const QString target = data.absoluteFilePath(stored.fileName());
        copy_into_place(stored_path, target,
                        data.absoluteFilePath(u".background_migration"_s + lower_extension(stored_path)));
        store_path(target);
        return target;
    } catch (const std::exception &) {
        return stored_path; // a failed migration is silent; the legacy image is still used
    }
}

bool BackgroundImageOptions::remove_background_image(QWidget *parent)
{
    const QString stored = SettingsReader(settings_).background_image();
    if (!stored.isEmpty()) {
        const QFileInfo file(resolved_path(stored));
        // A file is deleted only if it is an installed copy; an image stored anywhere else is
        // merely forgotten.
        const bool ours = resolved_path(file.absolutePath()) == resolved_path(data_folder_) &&
                          file.fileName().startsWith(INSTALLED_PREFIX) && file.isFile();
        if (ours) {
            QFile image(file.absoluteFilePath());
            if (!image.remove()) {
                dialogs_.warn(parent, TITLE,
                              u"The background image could not be removed.\n\n"_s + image.errorString());
                return false;
            }
        }
    }
    // The setting and the canvas are cleared even when there was no file of ours to delete.
    store_path(QString());
    canvas_.clear_background_image();
    show_status_(vellora::tr("Custom background image removed.", "カスタム背景画像を削除しました。"), 5000);
    return true;
}

} // namespace vellora
