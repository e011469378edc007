// The window's life: construction in its fixed order, restoring the saved state, and closing.
#include "ui/window/main_window.h"
#include "ui/filter/track_filter.h"
#include "ui/table/track_check.h"
#include "ui/widgets/screen_fit.h"
#include "ui/window/qt_translations.h"

#include "core/i18n.h"
#include "core/playlist_model.h"
#include "core/settings_keys.h"
#include "ui/dialogs.h"
#include "ui/lyrics/lyrics_windows.h"
#include "ui/playback/playback_controller.h"
#include "ui/table/column_reorder_header.h"
#include "ui/table/playlist_files.h"
#include "ui/table/spreadsheet_table_view.h"
#include "ui/tagging/artwork_actions.h"
#include "ui/tagging/edit_mode.h"
#include "ui/tagging/loudness_analysis.h"
#include "ui/tagging/name_pattern_workflow.h"
#include "ui/tagging/tag_saving.h"
#include "ui/tagging/tag_workflow.h"
#include "ui/window/application_icon.h"
#include "ui/window/background_image_options.h"
#include "ui/window/update_flow.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QSettings>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>

namespace vellora {

using namespace Qt::StringLiterals;

MainWindow::MainWindow(QSettings *settings, QWidget *parent, StartupLoad startup_load)
    : QMainWindow(parent), dialogs_(std::make_unique<Dialogs>()),
      tag_saving_(std::make_unique<TagSaving>(*this))
{
    // 1. Title, icon and sizes.
    setWindowTitle(PRODUCT_NAME);
    setWindowIcon(application_icon());
    // The designed sizes; on a smaller screen every window and dialog is fitted to it as it shows.
    setMinimumSize(980, 640);
    resize(1420, 840);
    ScreenFit::install();

    // 2. Settings and the display language, before any text is set.
    if (!settings) {
        owned_settings_ = std::make_unique<QSettings>();
        settings = owned_settings_.get();
    }
    settings_ = settings;
    language_ = set_language(SettingsReader(*settings_).language());
    install_qt_translations(language_);

    // 3. The store (it loads the playlists now) and the members; the tag cache first, which loads
    // its file on a thread of its own meanwhile.
    track_check_ = new TrackCheck(*this);
    store_ = std::make_unique<PlaylistStore>();
    active_playlist_ = PLAYBACK_QUEUE;
    editing_ = std::make_unique<EditMode>(
        *this, EditMode::Controls{[this](bool enabled) { _sync_edit_mode_controls(enabled); },
                                  [this](bool enabled) { _apply_edit_mode(enabled); }});
    tag_workflow_ = new TagWorkflow(*this);
    name_patterns_ = new NamePatternWorkflow(*this);
    model_ = new PlaylistModel(tag_workflow_->tag_columns(), this);
    lyrics_ = new LyricsWindows(*this);
    artwork_ = new ArtworkActions(*this);
    playlist_files_ = new PlaylistFiles(*this);
    update_flow_ = new UpdateFlow(*this);
    playlist_save_timer_ = new QTimer(this);
    playlist_save_timer_->setSingleShot(true);
    playlist_save_timer_->setInterval(250);
    connect(playlist_save_timer_, &QTimer::timeout, this, &MainWindow::save_active_playlist);

    // 5. Actions and menus, then the widgets; the playback controller with its players drives
    // the transport bar and the now-playing panel.
    _build_actions();
    _build_ui();
    // Installed after the menu bar's and the size grip's filters on the window, so it runs first.
    installEventFilter(this);
    _create_playback_controller();
    loudness_ = new LoudnessAnalysis(*this, menus_.tags, menus_.playback, menus_.settings);

    // 7. Wiring; 8. every text in the current language.
    _connect_signals();
    retranslate_ui(false);
    // 9. Playback mode, silently.
    editing_->set_enabled(false, false);

    // 10. The saved state; 11. the audio devices; 12. the playlist list; 13. the active playlist.
    _restore_state();
    playback_->refresh_audio_devices();
    _populate_playlist_list();
    // A damaged playlist file met at start is told once the window is up and the active playlist
    // has loaded: never while the loading's own progress dialog is open, where two modal windows
    // would wait on each other.
    if (startup_load == StartupLoad::DuringConstruction) {
        load_playlist(active_playlist_);
        QTimer::singleShot(0, this, &MainWindow::_report_damaged_store);
    } else {
        _update_window_title();
        QTimer::singleShot(0, this, [this] {
            load_playlist(active_playlist_);
            _report_damaged_store();
        });
    }
}

MainWindow::~MainWindow()
{
    track_check_->stop(); // its worker holds records of the model
}

void MainWindow::set_dialogs(std::unique_ptr<Dialogs> dialogs)
{
    dialogs_ = std::move(dialogs);
}

void MainWindow::_restore_state()
{
    const SettingsReader stored(*settings_);

    if (const QByteArray geometry = stored.window_geometry(); !geometry.isEmpty())
        restoreGeometry(geometry);
    apply_theme(stored.theme(), false, false);
    apply_visualizer_mode(stored.visualizer_mode(), false, false);
    background_image_options().restore();

    name_patterns_->restore(stored);
    const QString pattern = stored.filename_pattern();
    for (QAction *action : filename_group_->actions())
        action->setChecked(action->data().toString() == pattern);
    tag_workflow_->restore(stored);
    apply_table_column_widths();

    volume_slider_->setValue(stored.volume());
    {
        const QSignalBlocker order_blocker(play_order_combo_);
        const QSignalBlocker repeat_blocker(repeat_combo_);
        const QSignalBlocker gapless_blocker(gapless_check_);
        play_order_combo_->setCurrentIndex(std::max(0, play_order_combo_->findData(stored.play_order())));
        repeat_combo_->setCurrentIndex(std::max(0, repeat_combo_->findData(stored.repeat_mode())));
        gapless_check_->setChecked(stored.gapless());
    }
    playback_->playback_order().configure(play_order_combo_->currentData().toString(),
                                          repeat_combo_->currentData().toString());
    if (const int index = output_mode_combo_->findData(output_mode_name(stored.output_mode())); index >= 0)
        output_mode_combo_->setCurrentIndex(index);
    playback_->apply_output_mode_ui();

    if (const QByteArray state = stored.header_state(); !state.isEmpty())
        header_->restoreState(state);
    header_->set_sections_movable(true);

    if (store_->playlists.contains(stored.active_playlist()))
        active_playlist_ = stored.active_playlist();
}

void MainWindow::_report_damaged_store()
{
    const std::optional<PlaylistStoreDamage> &damage = store_->damage();
    if (!damage)
        return;
    QString text = vellora::tr("The playlist file could not be read completely:\n%1\n\n",
                               "プレイリストファイルを完全には読み込めませんでした:\n%1\n\n")
                       .arg(QDir::toNativeSeparators(damage->damaged_path));
    if (!damage->kept_path.isEmpty())
        text += vellora::tr("It was kept unchanged as:\n%1",
                            "元のファイルは変更せずに次の名前で保存しました:\n%1")
                    .arg(QDir::toNativeSeparators(damage->kept_path));
    else
        text += vellora::tr("It could not be kept aside (%1), and the next save will replace it.",
                            "退避できなかったため（%1）、次回の保存で置き換えられます。")
                    .arg(damage->keep_error);
    text += u"\n\n"_s +
            vellora::tr("%1 playlists could be read from it.", "%1 件のプレイリストを読み込めました。")
                .arg(damage->recovered_playlists);
    dialogs().warn(this, vellora::tr("Playlists Damaged", "プレイリストの破損"), text);
}

QString MainWindow::playlist_display_name(const QString &name) const
{
    return name == PLAYBACK_QUEUE ? vellora::tr("Playback Queue", "再生キュー") : name;
}

std::vector<TrackPtr> MainWindow::play_order_tracks() const
{
    return track_filter_->shown_tracks();
}

void MainWindow::show_status(const QString &text, int timeout_ms)
{
    statusBar()->showMessage(text, timeout_ms);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Every repaint of a widget reaches the window as an UpdateRequest, many a second while a
    // track plays (the seek bar, its trace, a scrolling badge). The menu bar's filter on the window
    // asks the style sheet for a style hint at each event it sees, a measurable share of playing,
    // for requests it never acts on: they go to the window straight away. Every other event passes
    // the filters as before.
    if (watched == this && event->type() == QEvent::UpdateRequest)
        return QMainWindow::event(event);
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!editing_->confirm_close()) {
        event->ignore();
        return;
    }
    playback_->release_playback_sources();
    playback_->flush_pending_ratings();
    save_active_playlist();
    track_check_->save_compacted();
    settings_->setValue(QString::fromLatin1(key::WINDOW_GEOMETRY), saveGeometry());
    settings_->setValue(QString::fromLatin1(key::HEADER_STATE), header_->saveState());
    settings_->setValue(QString::fromLatin1(key::VOLUME), volume_slider_->value());
    settings_->setValue(QString::fromLatin1(key::ACTIVE_PLAYLIST), active_playlist_);
    QMainWindow::closeEvent(event);
}

} // namespace vellora
