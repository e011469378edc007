/*
 * Applies an update package from the main window in this order: a file dialog, inspection of the
 * package, a yes/no question showing both versions and the size, settling of unsaved tag edits,
 * the installer launch, and the close of the window. Each step that fails or is declined returns
 * false and leaves the window open; only a started installer leads to the close.
 */
#include "ui/window/update_flow.h"

#include "core/i18n.h"
#include "core/settings_keys.h"
#include "ui/dialogs.h"
#include "ui/tagging/edit_mode.h"
#include "ui/window/main_window.h"
#include "ui/window/recent_folders.h"
#include "update/updater_launch.h"

#include <QTimer>

namespace vellora {

using namespace Qt::StringLiterals;

UpdateFlow::UpdateFlow(MainWindow &window) : QObject(&window), window_(window)
{
}

void UpdateFlow::apply_update_package()
{
    RecentFolders folders(window_.settings());
    const QString path = window_.dialogs().ask_open_file(
        &window_, vellora::tr("Select Vellora Update", "Velloraのアップデートを選択"),
        vellora::tr("Vellora updates (*.zip);;All files (*.*)",
                    "Vellora更新ZIP (*.zip);;すべてのファイル (*.*)"),
        folders.folder(FileKind::UpdatePackage));
    if (path.isEmpty())
        return;
    // The folder is remembered as soon as a file is chosen, so the next dialog opens there even
    // when this package is then refused.
    folders.remember(FileKind::UpdatePackage, path);
    apply_update_package_file(path);
}

bool UpdateFlow::apply_update_package_file(const QString &path)
{
    // The running version goes both to the inspection, which requires the package's from-version
    // to equal it, and to the installer launch.
    const QString version = QString::fromLatin1(APPLICATION_VERSION);
    UpdatePackageInfo package;
    try {
        package = inspect_update_package(path, version);
    } catch (const UpdatePackageError &error) {
        window_.dialogs().critical(&window_, vellora::tr("Invalid Update", "無効なアップデート"),
                                   error.message());
        return false;
    }
    // Bytes are shown in units of 1048576 with one decimal: 5242880 bytes reads as 5.0.
    const QString size = QString::number(double(package.payload_size()) / 1048576.0, 'f', 1);
    const QString count = QString::number(package.files.size());
    const QString question =
        vellora::tr(
            "Update Vellora from %1 to %2?\n\n%3 files (%4 MB) will be replaced. The application will "
            "close.\nA backup will be kept in your local application data.",
            "Velloraを %1 から %2 へ更新しますか？\n\n%3ファイル（%4 MB）を置き換え、アプリを終了します。\n"
            "バックアップはローカルのアプリデータへ保存されます。")
            .arg(package.from_version, package.to_version, count, size);
    if (!window_.dialogs().ask_yes_no(&window_, vellora::tr("Apply Update", "アップデートを適用"), question))
        return false;
    // Unsaved tag edits are settled (saved or discarded) before the installer starts: once it runs,
    // the window must close, and a Cancel or a failed save there would leave it waiting.
    if (!window_.editing().confirm_close()) {
        window_.show_status(vellora::tr("The update was not started: the tag edits are still unsaved.",
                                        "タグ編集が未保存のため、アップデートを開始しませんでした。"),
                            8000);
        return false;
    }
    try {
        launch_update_installer(package, version);
    } catch (const UpdatePackageError &error) {
        window_.dialogs().critical(&window_, vellora::tr("Update Error", "アップデートエラー"),
                                   error.message());
        return false;
    }
    window_.show_status(vellora::tr("The updater has started. Closing Vellora…",
                                    "アップデーターを起動しました。Velloraを終了します…"));
    // The close is deferred by 100 ms, so this call returns true and the status text is set before
    // the window goes.
    QTimer::singleShot(100, &window_, &QWidget::close);
    return true;
}

} // namespace vellora
