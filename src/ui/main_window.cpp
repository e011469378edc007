// The window's life: construction in its fixed order, restoring the saved state, and closing.
#include "ui/main_window.h"

#include "core/i18n.h"
#include "core/playlist_model.h"
#include "core/settings_keys.h"
#include "ui/application_icon.h"
#include "ui/column_reorder_header.h"
#include "ui/dialogs.h"
#include "ui/playback_control.h"
#include "tags/tag_writer.h"
#include "ui/spreadsheet_table_view.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QSettings>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>

namespace vellora {

using namespace Qt::StringLiterals;

// The members are built step by step, and each step uses what the earlier ones set. The dialogs
// come first, then a PlaybackControl whose methods do nothing, then the tag saver that wraps
// save_track_tags. The settings must exist before the language is chosen, and the language before
// any text is set.
MainWindow::MainWindow(QSettings *settings, QWidget *parent)
    : QMainWindow(parent), dialogs_(std::make_unique<Dialogs>()), playback_(std::make_unique<PlaybackControl>()),
      tag_saver_(save_track_tags)
{
    // 1. Title, icon and sizes.
    setWindowTitle(PRODUCT_NAME);
    setWindowIcon(application_icon());
    setMinimumSize(980, 640);
    resize(1420, 840);

    // 2. Settings and the display language, before any text is set.
    if (!settings) {
        // When no settings object is given, the window creates a default QSettings and owns it.
        // Either way settings_ points at the object in use from here on, so later code
        // dereferences it without a check.
        owned_settings_ = std::make_unique<QSettings>();
        settings = owned_settings_.get();
    }
    settings_ = settings;
    // The language is set before _build_actions and _build_ui, so every text they create comes out
    // in it. The result of set_language is kept as language_.
    language_ = set_language(SettingsReader(*settings_).language());

    // 3. The store (it loads the playlists now) and the members.
    store_ = std::make_unique<PlaylistStore>();
    // These are defaults only: _restore_state replaces them with the stored values.
    // active_playlist_ stays on the playback queue unless the stored name is an existing playlist.
    active_playlist_ = PLAYBACK_QUEUE;
    title_suffixes_ = DEFAULT_TITLE_SUFFIXES;
    genre_suggestions_ = DEFAULT_GENRE_SUGGESTIONS;
    tag_columns_ = default_tag_columns();
    bulk_tag_keys_ = DEFAULT_BULK_TAG_KEYS;
    // The model is a child of the window and starts with the default columns. _restore_state gives
    // it the stored columns later.
    model_ = new PlaylistModel(tag_columns_, this);

    // 5. Actions and menus, then the widgets.
    _build_actions();
    _build_ui();

    // 7. Wiring; 8. every text in the current language.
    _connect_signals();
    retranslate_ui(false);
    // 9. Playback mode, silently.
    set_edit_mode(false, false);

    // 10. The saved state; 12. the playlist list; 13. the active playlist.
    _restore_state();
    _populate_playlist_list();
    _load_playlist(active_playlist_);
}

MainWindow::~MainWindow() = default;

void MainWindow::set_dialogs(std::unique_ptr<Dialogs> dialogs)
{
    dialogs_ = std::move(dialogs);
}

void MainWindow::_restore_state()
{
    const SettingsReader stored(*settings_);

    if (const QByteArray geometry = stored.window_geometry(); !geometry.isEmpty())
        restoreGeometry(geometry);
    // persist and announce are both false here, because the values come from the store: nothing is
    // written back and nothing is announced.
    apply_theme(stored.theme(), false, false);
    apply_visualizer_mode(stored.visualizer_mode(), false, false);

    const QString pattern = stored.filename_pattern();
    // The action whose data equals the stored pattern is checked, and every other action in the
    // group is set unchecked.
    for (QAction *action : filename_group_->actions())
        action->setChecked(action->data().toString() == pattern);
    title_suffixes_ = stored.title_suffixes();
    title_suffix_insert_space_ = stored.title_suffix_insert_space();
    genre_suggestions_ = stored.genre_suggestions();
    _apply_genre_suggestions();
    tag_columns_ = stored.tag_columns();
    // The bulk keys are read against the restored columns, so tag_columns_ must be assigned first.
    bulk_tag_keys_ = stored.bulk_tag_keys(tag_columns_);
    model_->set_tag_columns(tag_columns_);
    _apply_table_column_widths();

    volume_slider_->setValue(stored.volume());
    {
        // The blockers hold back the change signals of these three controls while they are set, so
        // restoring them does not run their handlers. The blockers end at the closing brace.
        const QSignalBlocker order_blocker(play_order_combo_);
        const QSignalBlocker repeat_blocker(repeat_combo_);
        const QSignalBlocker gapless_blocker(gapless_check_);
        // findData gives -1 for a stored value the combo box does not hold, and std::max turns
        // that into index 0, the first entry.
        play_order_combo_->setCurrentIndex(std::max(0, play_order_combo_->findData(stored.play_order())));
        repeat_combo_->setCurrentIndex(std::max(0, repeat_combo_->findData(stored.repeat_mode())));
        gapless_check_->setChecked(stored.gapless());
    }
    // Here an unknown output mode leaves the current selection as it is, and this combo box is not
    // blocked.
    if (const int index = output_mode_combo_->findData(stored.output_mode()); index >= 0)
        output_mode_combo_->setCurrentIndex(index);

    if (const QByteArray state = stored.header_state(); !state.isEmpty())
        header_->restoreState(state);
    header_->set_sections_movable(true);

    // If the stored playlist no longer exists, the playback queue set in the constructor stays
    // active.
    if (store_->playlists.contains(stored.active_playlist()))
        active_playlist_ = stored.active_playlist();
}

void MainWindow::_sync_settings()
{
    settings_->sync();
}

QString MainWindow::_playlist_display_name(const QString &name) const
{
    return name == PLAYBACK_QUEUE ? vellora::tr("Playback Queue", "再生キュー") : name;
}

void MainWindow::show_status(const QString &text, int timeout_ms)
{
    statusBar()->showMessage(text, timeout_ms);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The playback sources are released before the playlist and the settings are written. The base
    // closeEvent runs last.
    playback_->release_playback_sources();
    _save_active_playlist();
    settings_->setValue(QString::fromLatin1(key::WINDOW_GEOMETRY), saveGeometry());
    settings_->setValue(QString::fromLatin1(key::HEADER_STATE), header_->saveState());
    settings_->setValue(QString::fromLatin1(key::VOLUME), volume_slider_->value());
    settings_->setValue(QString::fromLatin1(key::ACTIVE_PLAYLIST), active_playlist_);
    QMainWindow::closeEvent(event);
}

} // namespace vellora
