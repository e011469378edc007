#pragma once

#include "core/playlist_store.h"
#include "core/tag_schema.h"
#include "core/track.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressDialog;
class QPushButton;
class QSettings;
class QSlider;
class QSplitter;
class QTimer;
class QToolButton;

namespace vellora {

class ArtworkActions;
class ArtworkDropLabel;
class BackgroundCanvas;
class BackgroundImageOptions;
class ColumnReorderHeader;
class Dialogs;
class EditMode;
class LyricsWindows;
class PlaybackController;
class MarqueeLabel;
class PlaylistFiles;
class PlaylistListWidget;
class PlaylistModel;
class SeekSlider;
class SpreadsheetTableView;
class NamePatternWorkflow;
class TagSaving;
class TagWorkflow;
class LoudnessAnalysis;
class TrackFilter;
class TrackCheck;
struct PlaylistRecords;
class UpdateFlow;
class VerticalScrollArea;

inline const QString PRODUCT_NAME = QStringLiteral("Vellora");

// The application's one window. It owns the settings object, the playlist store, the table model
// and every widget, and is built in a fixed order in which each step relies on the ones before.
// Its work is split by concern over main_window*.cpp.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // When the active playlist is read at start-up: as the last step of construction, or once the
    // event loop runs, so that the shown window stays alive while a large playlist loads.
    enum class StartupLoad { DuringConstruction, WhenEventLoopRuns };

    // Uses the given settings object, or the default settings store when none is given.
    explicit MainWindow(QSettings *settings = nullptr, QWidget *parent = nullptr,
                        StartupLoad startup_load = StartupLoad::DuringConstruction);
    ~MainWindow() override;

    // Replaces the dialogs the window asks with (tests script them); the window takes ownership.
    void set_dialogs(std::unique_ptr<Dialogs> dialogs);

    QSettings &settings() const { return *settings_; }
    PlaylistStore &store() { return *store_; }
    PlaylistModel &model() const { return *model_; }
    SpreadsheetTableView &table() const { return *table_; }
    PlaylistListWidget &playlist_list() const { return *playlist_list_; }
    ArtworkDropLabel &artwork_label() const { return *artwork_label_; }
    const QString &language() const { return language_; }
    const QString &theme() const { return theme_; }
    const QString &visualizer_mode() const { return visualizer_mode_; }
    QString filename_pattern() const { return _filename_pattern(); }
    const QString &active_playlist() const { return active_playlist_; }
    bool edit_mode() const;
    PlaybackController &playback() const { return *playback_; }
    Dialogs &dialogs() { return *dialogs_; }
    void show_status(const QString &text, int timeout_ms = 0);
    BackgroundCanvas &canvas() const { return *canvas_; }
    LyricsWindows &lyrics_windows() const { return *lyrics_; }
    // The commands that grew beside the window, each in a class of its own.
    TagWorkflow &tag_workflow() const { return *tag_workflow_; }
    TagSaving &tag_saving() const { return *tag_saving_; }
    NamePatternWorkflow &name_patterns() const { return *name_patterns_; }
    LoudnessAnalysis &loudness_analysis() const { return *loudness_; }
    ArtworkActions &artwork() const { return *artwork_; }
    PlaylistFiles &playlist_files() const { return *playlist_files_; }
    UpdateFlow &update_flow() const { return *update_flow_; }
    TrackFilter &track_filter() const { return *track_filter_; }
    // The tracks next, previous and shuffle go through: the rows shown while a filter is active.
    std::vector<TrackPtr> play_order_tracks() const;
    TrackCheck &track_check() const { return *track_check_; }

    // Shell (main_window.cpp)
    QString playlist_display_name(const QString &name) const;

    // Look and language (main_window_settings.cpp)
    void apply_theme(const QString &theme, bool persist = true, bool announce = true);
    void apply_visualizer_mode(const QString &mode, bool persist = true, bool announce = true);
    void change_language(const QString &language, bool persist = true, bool announce = true);
    void retranslate_ui(bool announce = false);
    void fit_all_columns_to_contents();
    void toggle_fullscreen();
    void apply_table_column_widths();

    // Playlists (main_window_playlists.cpp)
    void _populate_playlist_list();
    void load_playlist(const QString &name);
    void save_active_playlist();
    void add_files_dialog();
    void add_folder_dialog();
    void add_paths(const QStringList &paths);
    void remove_rows(const QList<int> &rows);
    void clear_current_playlist();
    void create_playlist();
    void rename_playlist();
    void remove_playlist();
    void copy_tracks_to_playlist(const QString &playlist_name, const QList<int> &rows);
    void save_store_and_open(const QString &name);

    // About dialog and background image (main_window_about.cpp)
    void show_about_dialog();
    // The background-image options over this window's canvas, settings, dialogs and data folder.
    BackgroundImageOptions background_image_options();

    // Edit Mode's switch, checkpoints, Cancel Editing, Undo and Redo.
    EditMode &editing() const { return *editing_; }
    // Selection and file-name patterns (main_window_edit.cpp)
    QList<int> selected_rows() const;
    QList<int> selected_or_current_rows() const;
    QString _filename_pattern() const;
    void _filename_pattern_selected(QAction *action);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Actions and menus (main_window_menus.cpp)
    void _build_actions();
    void _retranslate_menus();
    void _refresh_undo_action_text();
    void _connect_signals();
    // Construction (main_window_ui.cpp)
    void _build_ui();
    QWidget *_create_top_bar();
    QWidget *_create_playlist_panel();
    QWidget *_create_table_panel();
    QWidget *_create_now_playing_panel();
    QWidget *_create_transport_bar();
    void _create_playback_controller();
    void _connect_lyrics_windows();
    void _restore_state();
    void _report_damaged_store();
    void _update_table_hint();
    void _update_fullscreen_controls();
    void _name_controls_for_screen_readers();
    void _update_window_title();
    void _sync_edit_mode_controls(bool enabled);
    void _apply_edit_mode(bool enabled);
    void _table_double_clicked(const QModelIndex &index);
    void _refresh_redo_action();
    void _connect_tag_workflow();
    void _show_header_menu(const QPoint &position);
    void _reset_sort_indicator();

    // Playlist helpers (main_window_playlists.cpp)
    // Through the tag cache; `handled` of the result tells how many entries were dealt with.
    PlaylistRecords _read_tracks(const std::vector<Json> &entries, const QString &title);
    // Shows a batch's progress and lets events run; false once the user cancelled.
    bool _show_read_progress(QProgressDialog &progress, qsizetype done, const QString &label);
    void _model_changed();
    void _save_store();
    void _schedule_playlist_save();
    void _refresh_playlist_buttons();
    void _playlist_selected();

    std::unique_ptr<QSettings> owned_settings_;
    QSettings *settings_ = nullptr;
    std::unique_ptr<Dialogs> dialogs_;
    std::unique_ptr<PlaylistStore> store_;
    PlaylistModel *model_ = nullptr;

    QString language_;
    QString theme_ = QStringLiteral("dark");
    QString visualizer_mode_ = QStringLiteral("waveform");
    QString active_playlist_;
    bool playlist_loading_ = false;
    bool active_playlist_loaded_ = false;   // false until the table first holds the active playlist
    Json unread_entries_;                   // entries of the active playlist a cancelled load did not read
    QTimer *playlist_save_timer_ = nullptr; // the active playlist's save, 250 ms after a change
    std::unique_ptr<PlaybackController> playback_;
    LyricsWindows *lyrics_ = nullptr;
    TagWorkflow *tag_workflow_ = nullptr;
    NamePatternWorkflow *name_patterns_ = nullptr;
    LoudnessAnalysis *loudness_ = nullptr;
    ArtworkActions *artwork_ = nullptr;
    PlaylistFiles *playlist_files_ = nullptr;
    UpdateFlow *update_flow_ = nullptr;
    TrackFilter *track_filter_ = nullptr;
    TrackCheck *track_check_ = nullptr;
    std::unique_ptr<TagSaving> tag_saving_;
    std::unique_ptr<EditMode> editing_;

    // Actions
    struct Actions
    {
        QAction *add_files, *add_folder, *import_playlist, *export_playlist, *exit;
        QAction *play_pause, *stop, *previous, *next, *undo, *redo;
        QAction *auto_number, *title_suffix, *save_tags, *embed_artwork, *remove_artwork;
        QAction *edit_mode, *full_screen;
        QAction *english, *japanese;
        QAction *theme_dark, *theme_white, *theme_blue, *theme_pink, *theme_yellow;
        QAction *visualizer_off, *visualizer_spectrum, *visualizer_waveform;
        QAction *title_suffix_settings, *genre_settings, *tag_settings;
        QAction *rename_off, *rename_disc_track_title, *rename_track_title;
        QAction *apply_update, *about;
    } actions_{};
    QActionGroup *language_group_ = nullptr, *theme_group_ = nullptr, *visualizer_group_ = nullptr,
                 *filename_group_ = nullptr;
    struct Menus
    {
        QMenu *file, *edit, *playback, *tags, *view, *settings, *language, *theme, *visualizer, *filename,
            *information;
    } menus_{};

    // Widgets
    BackgroundCanvas *canvas_ = nullptr;
    QSplitter *splitter_ = nullptr;
    QLabel *title_label_ = nullptr;
    QPushButton *cancel_edit_button_ = nullptr, *bulk_edit_button_ = nullptr, *add_button_ = nullptr,
                *fit_columns_button_ = nullptr, *synced_lyrics_button_ = nullptr,
                *edit_mode_button_ = nullptr, *auto_number_button_ = nullptr, *title_suffix_button_ = nullptr,
                *save_tags_button_ = nullptr, *full_screen_button_ = nullptr;
    QLabel *playlists_heading_ = nullptr, *playlist_help_ = nullptr;
    PlaylistListWidget *playlist_list_ = nullptr;
    QToolButton *new_playlist_button_ = nullptr, *delete_playlist_button_ = nullptr,
                *rename_playlist_button_ = nullptr, *clear_tracks_button_ = nullptr;
    SpreadsheetTableView *table_ = nullptr;
    ColumnReorderHeader *header_ = nullptr;
    QLabel *table_hint_ = nullptr;
    VerticalScrollArea *now_playing_scroll_ = nullptr;
    QLabel *now_playing_heading_ = nullptr, *track_title_label_ = nullptr, *artist_label_ = nullptr,
           *album_label_ = nullptr;
    ArtworkDropLabel *artwork_label_ = nullptr;
    QPushButton *remove_artwork_button_ = nullptr;
    MarqueeLabel *quality_badge_ = nullptr;
    QGroupBox *options_group_ = nullptr;
    QLabel *play_order_label_ = nullptr, *repeat_label_ = nullptr, *output_mode_label_ = nullptr,
           *output_device_label_ = nullptr, *output_note_label_ = nullptr;
    QComboBox *play_order_combo_ = nullptr, *repeat_combo_ = nullptr, *output_mode_combo_ = nullptr,
              *device_combo_ = nullptr;
    QCheckBox *gapless_check_ = nullptr;
    QFrame *transport_ = nullptr;
    QPushButton *previous_button_ = nullptr, *play_button_ = nullptr, *stop_button_ = nullptr,
                *next_button_ = nullptr;
    QLabel *elapsed_label_ = nullptr, *remaining_label_ = nullptr, *volume_label_ = nullptr;
    SeekSlider *seek_slider_ = nullptr;
    QSlider *volume_slider_ = nullptr;
};

} // namespace vellora
