#pragma once

#include "core/lrc.h"
#include "core/track.h"

#include <QDialog>
#include <QPixmap>
#include <QWidget>

#include <optional>
#include <vector>

class QFrame;
class QGraphicsDropShadowEffect;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vellora {

class SeekSlider;

// The viewer's background: the theme's canvas colour, the artwork stretched over it and a veil of
// the canvas colour so that the text in front stays readable.
class SyncedLyricsCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit SyncedLyricsCanvas(QWidget *parent = nullptr);

    void set_artwork(const QPixmap &artwork);
    void set_theme(const QString &theme);
    const QPixmap &artwork() const { return artwork_; }
    const QString &theme() const { return theme_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap artwork_;
    QString theme_ = QStringLiteral("dark");
};

// The playing track as a stage: large artwork, the track's details, three lyric lines from its LRC
// sidecar (previous, current, next), a seek bar and transport buttons. The window pushes the
// position, playing state, theme and visualizer data in; the controls only send requests back.
class SyncedLyricsViewer : public QDialog
{
    Q_OBJECT

public:
    SyncedLyricsViewer(const TrackPtr &track, const QString &theme, const QString &visualizer_mode,
                       QWidget *parent = nullptr);

    void set_track(const TrackPtr &track);
    void set_theme(const QString &theme);
    // Track milliseconds; a duration above 0 replaces the slider's range.
    void set_position(qint64 position_ms, std::optional<qint64> duration_ms = std::nullopt);
    void set_playing(bool playing);
    void set_visualizer_mode(const QString &mode);
    void set_visualizer_values(std::vector<double> values);
    void set_visualizer_active(bool active);

    void toggle_fullscreen();
    void exit_fullscreen();

    // State, for the window and for tests.
    const TrackPtr &track() const { return _track; }
    const std::vector<LrcEntry> &entries() const { return _entries; }
    qint64 duration_ms() const { return _duration_ms; }
    const QString &theme() const { return _theme; }
    SyncedLyricsCanvas *canvas() const { return canvas_; }
    SeekSlider *seek_slider() const { return slider_; }
    QLabel *title_label() const { return title_label_; }
    QLabel *artist_label() const { return artist_label_; }
    QLabel *album_label() const { return album_label_; }
    QLabel *quality_label() const { return quality_label_; }
    QLabel *artwork_label() const { return artwork_label_; }
    QFrame *lyrics_panel() const { return lyrics_panel_; }
    QLabel *previous_line() const { return previous_line_; }
    QLabel *current_line() const { return current_line_; }
    QLabel *next_line() const { return next_line_; }
    QLabel *elapsed_label() const { return elapsed_label_; }
    QLabel *remaining_label() const { return remaining_label_; }
    QPushButton *fullscreen_button() const { return fullscreen_button_; }
    QPushButton *previous_button() const { return previous_button_; }
    QPushButton *play_button() const { return play_button_; }
    QPushButton *stop_button() const { return stop_button_; }
    QPushButton *next_button() const { return next_button_; }
    bool shadow_enabled() const;
    // The artwork label's side for the current window and mode.
    int artwork_side() const;

Q_SIGNALS:
    void seekRequested(int position_ms);
    void playPauseRequested();
    void stopRequested();
    void previousRequested();
    void nextRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void apply_presentation_layout();
    void apply_lyric_styles();
    void apply_artwork_size();
    void update_time_labels(qint64 position_ms);
    void update_lines(qint64 position_ms);
    void retranslate_fullscreen_button();

    QString _theme;
    std::vector<LrcEntry> _entries;
    TrackPtr _track;
    QPixmap _artwork;
    qint64 _duration_ms = 0;
    bool _slider_dragging = false;

    SyncedLyricsCanvas *canvas_ = nullptr;
    QVBoxLayout *content_layout_ = nullptr;
    QLabel *title_label_ = nullptr, *artist_label_ = nullptr, *album_label_ = nullptr,
           *quality_label_ = nullptr;
    QPushButton *fullscreen_button_ = nullptr;
    QWidget *artwork_area_ = nullptr;
    QLabel *artwork_label_ = nullptr;
    QGraphicsDropShadowEffect *shadow_ = nullptr;
    QFrame *lyrics_panel_ = nullptr;
    QVBoxLayout *lyrics_layout_ = nullptr;
    QLabel *previous_line_ = nullptr, *current_line_ = nullptr, *next_line_ = nullptr;
    SeekSlider *slider_ = nullptr;
    QLabel *elapsed_label_ = nullptr, *remaining_label_ = nullptr;
    QPushButton *previous_button_ = nullptr, *play_button_ = nullptr, *stop_button_ = nullptr,
                *next_button_ = nullptr;
};

} // namespace vellora
