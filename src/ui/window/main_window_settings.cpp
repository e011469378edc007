// Theme, visualizer mode, language, column fitting and full screen.
#include "core/i18n.h"
#include "core/settings_keys.h"
#include "ui/lyrics/lyrics_windows.h"
#include "ui/playback/playback_controller.h"
#include "ui/playback/seek_slider.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/window/background_canvas.h"
#include "ui/window/main_window.h"
#include "ui/window/qt_translations.h"
#include "ui/window/style.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QHeaderView>
#include <QSettings>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {
// Returns the group's first action whose data string equals `data`, or nullptr when none matches;
// callers then skip checking an action and skip the status message, since that message quotes the
// action's text.
QAction *action_with_data(QActionGroup *group, const QString &data)
{
    for (QAction *action : group->actions()) {
        if (action->data().toString() == data)
            return action;
    }
    return nullptr;
}
} // namespace

// The name passes through normalize_theme first, so theme_ and the stored setting always hold the
// normalised form. The theme is then pushed to the style sheet, canvas, table, seek slider and
// lyrics windows. `persist` writes it to the settings, and `announce` shows a status line only
// when a menu action matched.
void MainWindow::apply_theme(const QString &theme, bool persist, bool announce)
{
    theme_ = normalize_theme(theme);
    QAction *action = action_with_data(theme_group_, theme_);
    if (action)
        action->setChecked(true);
    // The style sheet is installed only when the running instance is a QApplication; under a plain
    // QCoreApplication the cast yields null and this step is skipped.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        install_application_style_sheet(*app, theme_);
    canvas_->set_theme(theme_);
    // The table's own palette is copied and only the two link roles are changed, so its other
    // colours are kept.
    QPalette palette = table_->palette();
    const QColor accent(theme_palette(theme_).accent);
    palette.setColor(QPalette::Link, accent);
    palette.setColor(QPalette::LinkVisited, accent);
    table_->setPalette(palette);
    seek_slider_->set_visualizer_color(accent.name());
    table_->set_theme_colours(QColor(theme_palette(theme_).edit_checked),
                              QColor(theme_palette(theme_).muted));
    lyrics_->set_theme(theme_);
    if (persist)
        settings_->setValue(QString::fromLatin1(key::THEME), theme_);
    if (announce && action)
        show_status(
            vellora::tr("Theme changed to %1.", "配色テーマを「%1」へ変更しました。").arg(action->text()),
            5000);
}

// Follows the same steps as apply_theme for the seek-bar visualizer. playback_ is checked because
// it may still be null when this runs, whereas lyrics_ is used unchecked.
void MainWindow::apply_visualizer_mode(const QString &mode, bool persist, bool announce)
{
    visualizer_mode_ = normalize_visualizer_mode(mode);
    QAction *action = action_with_data(visualizer_group_, visualizer_mode_);
    if (action)
        action->setChecked(true);
    lyrics_->set_visualizer_mode(visualizer_mode_);
    if (playback_)
        playback_->visualizer_mode_changed(visualizer_mode_);
    if (persist)
        settings_->setValue(QString::fromLatin1(key::SEEK_VISUALIZER), visualizer_mode_);
    if (announce && action)
        show_status(vellora::tr("Seek-bar visualizer: ", "シークバー・ビジュアライザー: ") + action->text(),
                    5000);
}

// set_language returns the language actually applied, and that value, not the argument, is stored,
// persisted and used to pick the menu action. Qt's own translations are swapped before
// retranslate_ui runs, and `announce` is passed on to it.
void MainWindow::change_language(const QString &language, bool persist, bool announce)
{
    language_ = set_language(language);
    install_qt_translations(language_);
    if (persist)
        settings_->setValue(QString::fromLatin1(key::LANGUAGE), language_);
    if (QAction *action = action_with_data(language_group_, language_))
        action->setChecked(true);
    retranslate_ui(announce);
}

void MainWindow::fit_all_columns_to_contents()
{
    QHeaderView *header = table_->horizontalHeader();
    // Header precision -1 measures every row rather than a sample. The previous precision is
    // restored afterwards, so only this command pays for the full measurement.
    const int precision = header->resizeContentsPrecision();
    header->setResizeContentsPrecision(-1); // measure every row
    table_->resizeColumnsToContents();
    header->setResizeContentsPrecision(precision);
    // The fitted widths are saved as the header's state, so they persist like a manual resize.
    settings_->setValue(QString::fromLatin1(key::HEADER_STATE), header->saveState());
    show_status(
        vellora::tr("Fitted all columns to their contents.", "すべての列幅を内容に合わせて調整しました。"),
        4000);
}

void MainWindow::toggle_fullscreen()
{
    // Full screen is laid over the window's state: leaving it comes back maximised when the
    // window was maximised (showNormal would drop that).
    setWindowState(windowState() ^ Qt::WindowFullScreen);
    // The button and menu texts follow the new state.
    _update_fullscreen_controls();
}

} // namespace vellora
