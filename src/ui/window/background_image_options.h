#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QSettings;
class QWidget;

namespace vellora {

class BackgroundCanvas;
class Dialogs;

// Choosing, installing and removing the user's background image, and carrying an image over from
// a legacy application-data folder at start-up. The installed image is a copy named
// "custom_background.{ext}" in the application-data folder; its path lives in
// "appearance/background_image". The texts are English only.
class BackgroundImageOptions
{
public:
    using StatusSink = std::function<void(const QString &text, int timeout_ms)>;

    // `data_folder` is the application-data folder, `legacy_folders` those of the legacy stores.
    BackgroundImageOptions(QSettings &settings, BackgroundCanvas &canvas, Dialogs &dialogs,
                           QString data_folder, QStringList legacy_folders, StatusSink show_status);

    static const QStringList IMAGE_EXTENSIONS; // ".jpg", ".jpeg", ".png", ".bmp", ".webp"

    // The start-up step: migrates the stored path, loads it into the canvas, and clears the setting
    // when the image does not load.
    void restore();

    void show_background_image_options(QWidget *parent);
    bool install_background_image(const QString &file_name, QWidget *parent);
    // The path to use from now on; the stored path unchanged when there is nothing to migrate or
    // the copy fails.
    QString migrate_saved_background_image(const QString &stored_path);
    bool remove_background_image(QWidget *parent);

private:
    void store_path(const QString &path);

    QSettings &settings_;
    BackgroundCanvas &canvas_;
    Dialogs &dialogs_;
    QString data_folder_;
    QStringList legacy_folders_;
    StatusSink show_status_;
};

} // namespace vellora
