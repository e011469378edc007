/*
 * Shows one track as a presentation window: its details, a cover drawn over a themed backdrop,
 * three lyric lines around the playing time, a seek bar with times, and transport buttons. It
 * never plays audio itself: the buttons and the slider only emit request signals, and the owner
 * feeds back the position through set_position, the play state through set_playing and the
 * visualizer values through the slider setters. set_track reads the LRC sidecar and the artwork
 * once, and set_position picks the lines from those cached entries. Sizes and fonts depend on full
 * screen and on whether any lyrics exist, so apply_presentation_layout reruns on resize and on
 * window state changes, and once more after the event loop has turned.
 */
#include "ui/lyrics/synced_lyrics_viewer.h"

#include "core/i18n.h"
#include "core/settings_keys.h"
#include "tags/artwork.h"
#include "ui/playback/seek_slider.h"
#include "ui/playback/transport_names.h"
#include "ui/window/application_icon.h"
#include "ui/window/style.h"

#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// MINUS prefixes the remaining time; NOTE stands in for an empty current lyric, for the time
// before the first lyric and for a missing cover.
const QString MINUS = QString(QChar(0x2212));
const QString NOTE = QString(QChar(0x266A));

// An empty lyric line keeps its height with a single space.
QString line_text(const QString &text)
{
    return text.isEmpty() ? u" "_s : text;
}

// "rgba(r, g, b, a)" with its alpha replaced; other colour texts unchanged.
QString with_alpha(const QString &colour, int alpha)
{
    // Group 1 keeps everything up to the last number and group 2 keeps the closing parenthesis, so
    // "rgba(10, 20, 30, 255)" with 204 becomes "rgba(10, 20, 30, 204)". A fractional alpha such as
    // "rgba(1, 2, 3, 0.5)" or a hex colour does not match and is returned as given.
    static const QRegularExpression rgba(uR"(^(rgba\(\s*\d+\s*,\s*\d+\s*,\s*\d+\s*,\s*)\d+(\s*\))$)"_s);
    QString result = colour;
    return result.replace(rgba, u"\\1"_s + QString::number(alpha) + u"\\2"_s);
}

// Falls back from the tag title to the stored filename, then to the path's file name, and drops
// only the last suffix, so "song.v2.flac" shows as "song.v2".
QString display_title(const Track &track)
{
    if (!track.title.isEmpty())
        return track.title;
    const QString name = track.filename.isEmpty() ? QFileInfo(track.path).fileName() : track.filename;
    return QFileInfo(name).completeBaseName();
}

// Square, fixed size, not auto-default, so Enter in the dialog never presses it, and without
// focus, so clicks leave keyboard focus where it was.
QPushButton *transport_button(const QString &text, const char *object_name, int side)
{
    auto *button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(object_name));
    button->setFixedSize(side, side);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

SyncedLyricsCanvas::SyncedLyricsCanvas(QWidget *parent) : QWidget(parent)
{
    // paintEvent covers the whole rect, so Qt can skip erasing the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SyncedLyricsCanvas::set_artwork(const QPixmap &artwork)
{
    artwork_ = artwork;
    update();
}

void SyncedLyricsCanvas::set_theme(const QString &theme)
{
    theme_ = normalize_theme(theme);
    update();
}

void SyncedLyricsCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor canvas(theme_palette(theme_).canvas);
    painter.fillRect(rect(), canvas);
    if (!artwork_.isNull()) {
        const QPixmap cover =
            artwork_.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // The cover is scaled to fill the canvas and centred, so any overflow is cropped evenly:
        // an 800x600 canvas and a square cover give 800x800 drawn at y = floor(-200 / 2) = -100.
        const int x = int(std::floor((width() - cover.width()) / 2.0));
        const int y = int(std::floor((height() - cover.height()) / 2.0));
        painter.setOpacity(0.58);
        painter.drawPixmap(x, y, cover);
        painter.setOpacity(1.0);
    }
    // A veil of the canvas colour over the faded cover keeps text readable; the white theme gets a
    // slightly stronger veil.
    QColor veil = canvas;
    veil.setAlpha(theme_ == u"white" ? 158 : 142);
    painter.fillRect(rect(), veil);
}

SyncedLyricsViewer::SyncedLyricsViewer(const TrackPtr &track, const QString &theme,
                                       const QString &visualizer_mode, QWidget *parent)
    : QDialog(parent), _theme(normalize_theme(theme))
{
    setWindowTitle(vellora::tr("Synchronized Lyrics", "同期歌詞"));
    setWindowIcon(application_icon());
    setMinimumSize(680, 560);
    resize(880, 720);
    // build must come first: the visualizer mode, the theme and the track all write into widgets
    // it creates.
    build();
    slider_->set_visualizer_mode(visualizer_mode);
    set_theme(_theme);
    set_track(track);
}

void SyncedLyricsViewer::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    canvas_ = new SyncedLyricsCanvas();
    outer->addWidget(canvas_);

    // The content is laid out on the canvas, so every widget sits over the painted backdrop.
    content_layout_ = new QVBoxLayout(canvas_);
    content_layout_->setContentsMargins(24, 18, 24, 18);
    content_layout_->setSpacing(9);

    // Header: the track's details and the full-screen button.
    auto *header = new QHBoxLayout();
    auto *details = new QVBoxLayout();
    details->setSpacing(2);
    title_label_ = new QLabel();
    title_label_->setObjectName(u"titleLabel"_s);
    title_label_->setWordWrap(true);
    artist_label_ = new QLabel();
    artist_label_->setWordWrap(true);
    album_label_ = new QLabel();
    album_label_->setWordWrap(true);
    quality_label_ = new QLabel();
    for (QLabel *label : {title_label_, artist_label_, album_label_, quality_label_})
        details->addWidget(label);
    header->addLayout(details, 1);
    fullscreen_button_ = new QPushButton();
    fullscreen_button_->setMinimumHeight(30);
    fullscreen_button_->setAutoDefault(false);
    fullscreen_button_->setFocusPolicy(Qt::NoFocus);
    connect(fullscreen_button_, &QPushButton::clicked, this, &SyncedLyricsViewer::toggle_fullscreen);
    header->addWidget(fullscreen_button_, 0, Qt::AlignTop);
    content_layout_->addLayout(header);

    // The artwork, centred in the space left over.
    artwork_area_ = new QWidget();
    artwork_area_->setAttribute(Qt::WA_TranslucentBackground);
    auto *artwork_layout = new QVBoxLayout(artwork_area_);
    artwork_layout->setContentsMargins(0, 0, 0, 0);
    artwork_label_ = new QLabel();
    artwork_label_->setAlignment(Qt::AlignCenter);
    artwork_label_->setMinimumSize(150, 150);
    // The shadow belongs to the artwork label and stays off until apply_artwork_size finds a
    // cover.
    shadow_ = new QGraphicsDropShadowEffect(artwork_label_);
    shadow_->setBlurRadius(16);
    shadow_->setOffset(6, 6);
    shadow_->setColor(QColor(0, 0, 0, 105));
    shadow_->setEnabled(false);
    artwork_label_->setGraphicsEffect(shadow_);
    artwork_layout->addWidget(artwork_label_, 0, Qt::AlignCenter);
    // Lets eventFilter resize the cover whenever this area's height changes.
    artwork_area_->installEventFilter(this);
    content_layout_->addWidget(artwork_area_, 1);

    // Lyrics, seek bar, times and transport.
    auto *bottom = new QWidget();
    auto *bottom_layout = new QVBoxLayout(bottom);
    bottom_layout->setContentsMargins(0, 0, 0, 0);
    bottom_layout->setSpacing(7);
    lyrics_panel_ = new QFrame();
    lyrics_panel_->setObjectName(u"syncedLyricsPanel"_s);
    lyrics_layout_ = new QVBoxLayout(lyrics_panel_);
    lyrics_layout_->setContentsMargins(18, 10, 18, 10);
    lyrics_layout_->setSpacing(5);
    previous_line_ = new QLabel(u" "_s);
    current_line_ = new QLabel(u" "_s);
    next_line_ = new QLabel(u" "_s);
    for (QLabel *line : {previous_line_, current_line_, next_line_}) {
        line->setAlignment(Qt::AlignCenter);
        line->setWordWrap(true);
        line->setMinimumHeight(28);
        lyrics_layout_->addWidget(line);
    }
    bottom_layout->addWidget(lyrics_panel_);

    slider_ = new SeekSlider();
    slider_->setOrientation(Qt::Horizontal);
    // An empty range until set_track supplies a duration.
    slider_->setRange(0, 0);
    // While dragging, set_position leaves the slider alone and only the time labels follow the
    // handle; the seek is requested once, on release, with the handle's value.
    connect(slider_, &QSlider::sliderPressed, this, [this] { _slider_dragging = true; });
    connect(slider_, &QSlider::sliderMoved, this, [this](int value) { update_time_labels(value); });
    connect(slider_, &QSlider::sliderReleased, this, [this] {
        _slider_dragging = false;
        Q_EMIT seekRequested(slider_->value());
    });
    // SeekSlider's own seek requests are forwarded unchanged.
    connect(slider_, &SeekSlider::seekRequested, this, &SyncedLyricsViewer::seekRequested);
    bottom_layout->addWidget(slider_);

    auto *times = new QHBoxLayout();
    elapsed_label_ = new QLabel(u"0:00"_s);
    remaining_label_ = new QLabel(MINUS + u"0:00"_s);
    times->addWidget(elapsed_label_);
    times->addStretch(1);
    times->addWidget(remaining_label_);
    bottom_layout->addLayout(times);

    auto *transport = new QHBoxLayout();
    transport->addStretch(1);
    previous_button_ = transport_button(u"◀◀"_s, "skipButton", 36);
    play_button_ = transport_button(u"▶"_s, "playButton", 40);
    stop_button_ = transport_button(u"■"_s, "skipButton", 36);
    next_button_ = transport_button(u"▶▶"_s, "skipButton", 36);
    for (QPushButton *button : {previous_button_, play_button_, stop_button_, next_button_})
        transport->addWidget(button);
    transport->addStretch(1);
    bottom_layout->addLayout(transport);
    connect(previous_button_, &QPushButton::clicked, this, &SyncedLyricsViewer::previousRequested);
    connect(play_button_, &QPushButton::clicked, this, &SyncedLyricsViewer::playPauseRequested);
    connect(stop_button_, &QPushButton::clicked, this, &SyncedLyricsViewer::stopRequested);
    connect(next_button_, &QPushButton::clicked, this, &SyncedLyricsViewer::nextRequested);
    content_layout_->addWidget(bottom);

    connect(new QShortcut(QKeySequence(Qt::Key_F11), this), &QShortcut::activated, this,
            &SyncedLyricsViewer::toggle_fullscreen);
    name_transport_controls({previous_button_, play_button_, stop_button_, next_button_, slider_}, false);
    retranslate_fullscreen_button();
}

void SyncedLyricsViewer::set_track(const TrackPtr &track)
{
    // A null track becomes an empty Track, so the code below and later calls can always
    // dereference _track.
    _track = track ? track : std::make_shared<Track>();
    const Track &t = *_track;
    title_label_->setText(display_title(t));
    artist_label_->setText(t.artist.isEmpty() ? vellora::tr("Unknown artist", "アーティスト不明") : t.artist);
    album_label_->setText(t.album.isEmpty() ? vellora::tr("Unknown album", "アルバム不明") : t.album);
    quality_label_->setText(t.bitrate_frequency_text());

    // A negative duration counts as zero.
    _duration_ms = std::max<qint64>(0, t.duration_ms);
    slider_->setRange(0, int(_duration_ms));

    // The sidecar and the artwork are read once here; a file that cannot be read counts as none.
    _entries.clear();
    if (!t.path.isEmpty()) {
        try {
            // Only the synchronized entries are kept; a sidecar that throws while loading leaves
            // the list empty, which hides the lyrics panel. A track without a path is never looked
            // up.
            _entries = load_lrc(lrc_path_for_track(t)).synchronized_entries();
        } catch (const std::exception &) {
            _entries.clear();
        }
    }
    lyrics_panel_->setVisible(!_entries.empty());

    _artwork = QPixmap();
    if (!t.path.isEmpty()) {
        if (const std::optional<Artwork> artwork = read_artwork(t.path))
            _artwork.loadFromData(artwork->data);
    }
    canvas_->set_artwork(_artwork);

    // Laid out now with the current geometry and again after pending layout work, when the artwork
    // area has its real height.
    apply_presentation_layout();
    QTimer::singleShot(0, this, &SyncedLyricsViewer::apply_presentation_layout);
    // A new track starts at zero with the track's own duration.
    set_position(0, _duration_ms);
}

void SyncedLyricsViewer::set_position(qint64 position_ms, std::optional<qint64> duration_ms)
{
    // Only a positive duration replaces the current one, so a missing or zero value keeps the
    // track's.
    if (duration_ms && *duration_ms > 0) {
        _duration_ms = *duration_ms;
        slider_->setRange(0, int(_duration_ms));
    }
    const qint64 position = std::max<qint64>(0, position_ms);
    // The lyric lines and labels still follow playback during a drag; only the handle is held.
    if (!_slider_dragging)
        slider_->setValue(int(position));
    update_time_labels(position);
    update_lines(position);
}

void SyncedLyricsViewer::update_time_labels(qint64 position_ms)
{
    elapsed_label_->setText(format_duration(position_ms));
    // Remaining time stops at zero when the position runs past the duration.
    remaining_label_->setText(MINUS + format_duration(std::max<qint64>(0, _duration_ms - position_ms)));
}

void SyncedLyricsViewer::update_lines(qint64 position_ms)
{
    if (_entries.empty()) {
        for (QLabel *line : {previous_line_, current_line_, next_line_})
            line->setText(u" "_s);
        return;
    }
    // A negative index means before the first timed line: the note is shown with the first lyric
    // below it. At index 0 the previous line is blank, and at the last index the next line is
    // blank.
    const int index = active_lyric_index(_entries, position_ms);
    const int count = int(_entries.size());
    if (index < 0) {
        previous_line_->setText(u" "_s);
        current_line_->setText(NOTE);
        next_line_->setText(line_text(_entries.front().text));
        return;
    }
    previous_line_->setText(index > 0 ? line_text(_entries[index - 1].text) : u" "_s);
    const QString &current = _entries[index].text;
    // An empty current line shows the note rather than a blank.
    current_line_->setText(current.isEmpty() ? NOTE : current);
    next_line_->setText(index + 1 < count ? line_text(_entries[index + 1].text) : u" "_s);
}

void SyncedLyricsViewer::set_playing(bool playing)
{
    // The button shows the pause glyph while playing and the play glyph otherwise.
    play_button_->setText(playing ? u"❚❚"_s : u"▶"_s);
    name_play_button(play_button_, playing);
}

void SyncedLyricsViewer::set_visualizer_mode(const QString &mode)
{
    slider_->set_visualizer_mode(mode);
}

void SyncedLyricsViewer::set_visualizer_values(std::vector<double> values)
{
    slider_->set_visualizer_values(std::move(values));
}

void SyncedLyricsViewer::set_visualizer_active(bool active)
{
    slider_->set_visualizer_active(active);
}

void SyncedLyricsViewer::set_theme(const QString &theme)
{
    _theme = normalize_theme(theme);
    const ThemePalette &p = theme_palette(_theme);
    canvas_->set_theme(_theme);
    title_label_->setStyleSheet(u"color: %1; font-size: 15pt; font-weight: 700;"_s.arg(p.text));
    artist_label_->setStyleSheet(u"color: %1; font-size: 11pt; background: transparent;"_s.arg(p.text));
    album_label_->setStyleSheet(u"color: %1; font-size: 10pt; background: transparent;"_s.arg(p.muted));
    quality_label_->setStyleSheet(u"color: %1; font-size: 9pt; background: transparent;"_s.arg(p.muted));
    lyrics_panel_->setStyleSheet(
        u"#syncedLyricsPanel { background: %1; border-radius: 9px; }"_s.arg(with_alpha(p.panel_strong, 204)));
    for (QLabel *label : {elapsed_label_, remaining_label_})
        label->setStyleSheet(u"color: %1;"_s.arg(p.text));
    slider_->set_visualizer_color(p.accent);
    // Dark glyph on the white theme, white glyph on the others.
    play_button_->setStyleSheet(u"color: %1;"_s.arg(_theme == u"white" ? u"#111111"_s : u"#ffffff"_s));
    // Lyric colours and the cover border both come from the palette, so both are redone on a theme
    // change.
    apply_lyric_styles();
    apply_artwork_size();
}

void SyncedLyricsViewer::apply_lyric_styles()
{
    const ThemePalette &p = theme_palette(_theme);
    const bool full = isFullScreen();
    // Side lines grow from 12 to 16 points in full screen, the current line from 16 to 22.
    const QString side =
        u"color: %1; font-size: %2pt; background: transparent;"_s.arg(p.muted).arg(full ? 16 : 12);
    previous_line_->setStyleSheet(side);
    next_line_->setStyleSheet(side);
    current_line_->setStyleSheet(
        u"color: %1; font-size: %2pt; font-weight: 700; background: transparent;"_s.arg(p.accent).arg(
            full ? 22 : 16));
}

void SyncedLyricsViewer::apply_presentation_layout()
{
    const bool full = isFullScreen();
    const bool lyrics = !_entries.empty();
    if (full)
        content_layout_->setContentsMargins(24, 14, 24, 24);
    else
        content_layout_->setContentsMargins(24, 18, 24, 18);
    content_layout_->setSpacing(full ? 7 : 9);
    // The panel keeps a tall minimum only when full screen and lyrics coincide; otherwise it takes
    // its natural height.
    lyrics_panel_->setMinimumHeight(full && lyrics ? 195 : 0);
    if (full)
        lyrics_layout_->setContentsMargins(28, 18, 28, 18);
    else
        lyrics_layout_->setContentsMargins(18, 10, 18, 10);
    lyrics_layout_->setSpacing(full ? 9 : 5);
    previous_line_->setMinimumHeight(full ? 44 : 28);
    current_line_->setMinimumHeight(full ? 58 : 32);
    next_line_->setMinimumHeight(full ? 44 : 28);
    // Visibility follows the cached entries each time, so a later set_track with or without lyrics
    // shows or hides the panel.
    lyrics_panel_->setVisible(lyrics);
    if (lyrics)
        apply_lyric_styles();
    apply_artwork_size();
}

int SyncedLyricsViewer::artwork_side() const
{
    const bool full = isFullScreen();
    const bool lyrics = !_entries.empty();
    // The area's height is floored at 150 so an unsized area still yields a usable limit.
    const double height = std::max(150, artwork_area_->height());
    const double width = this->width();
    int largest = 0;
    double width_limit = 0, height_limit = 0;
    // Four cases by full screen and lyrics, each with a cap and fractions of the window width and
    // area height. Windowed with lyrics, width 880 and area height 400: min(316.8, 344) floors to
    // 316, under the cap of 360, so the side is 316.
    if (!full && lyrics) {
        largest = 360, width_limit = 0.36 * width, height_limit = 0.86 * height;
    } else if (!full) {
        largest = 420, width_limit = 0.46 * width, height_limit = 0.92 * height;
    } else if (lyrics) {
        largest = 560, width_limit = 0.46 * width, height_limit = 0.9 * height;
    } else {
        largest = 650, width_limit = 0.55 * width, height_limit = 0.94 * height;
    }
    const int limit = int(std::floor(std::min(width_limit, height_limit)));
    // Never smaller than 150, matching the label's minimum size.
    return std::max(150, std::min(largest, limit));
}

void SyncedLyricsViewer::apply_artwork_size()
{
    const int side = artwork_side();
    artwork_label_->setFixedSize(side, side);
    // Without a cover the label shows the note on a dark square and the shadow is off.
    if (_artwork.isNull()) {
        shadow_->setEnabled(false);
        artwork_label_->setPixmap(QPixmap());
        artwork_label_->setText(NOTE);
        artwork_label_->setStyleSheet(u"font-size: 48pt; background: rgba(0, 0, 0, 90);"_s);
        return;
    }
    shadow_->setEnabled(true);
    artwork_label_->setText(QString());
    artwork_label_->setStyleSheet(
        u"border: 1px solid %1; background: transparent;"_s.arg(theme_palette(_theme).border));
    // Two pixels less than the side leave room for the 1px border on each edge; at least 1 so
    // scaling never gets a zero size.
    const int inner = std::max(1, side - 2);
    artwork_label_->setPixmap(_artwork.scaled(inner, inner, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

bool SyncedLyricsViewer::shadow_enabled() const
{
    return shadow_->isEnabled();
}

void SyncedLyricsViewer::toggle_fullscreen()
{
    // Full screen is laid over the window's state: leaving it comes back maximised when the
    // window was maximised (showNormal would drop that).
    setWindowState(windowState() ^ Qt::WindowFullScreen);
    retranslate_fullscreen_button();
    // Deferred because the new geometry is only known after the state change has been applied.
    QTimer::singleShot(0, this, &SyncedLyricsViewer::apply_presentation_layout);
}

void SyncedLyricsViewer::exit_fullscreen()
{
    if (isFullScreen())
        toggle_fullscreen();
}

void SyncedLyricsViewer::retranslate_fullscreen_button()
{
    fullscreen_button_->setText(isFullScreen() ? vellora::tr("Windowed  F11", "ウィンドウ表示  F11")
                                               : vellora::tr("Full Screen  F11", "全画面  F11"));
    fullscreen_button_->setAccessibleName(isFullScreen() ? vellora::tr("Windowed", "ウィンドウ表示")
                                                         : vellora::tr("Full Screen", "全画面"));
}

void SyncedLyricsViewer::keyPressEvent(QKeyEvent *event)
{
    // Esc leaves full screen; it never closes the viewer.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        exit_fullscreen();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void SyncedLyricsViewer::resizeEvent(QResizeEvent *event)
{
    // The base handler runs first so the new size is in place before sizes are recomputed.
    QDialog::resizeEvent(event);
    apply_presentation_layout();
}

void SyncedLyricsViewer::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Also catches state changes made outside toggle_fullscreen, keeping the button label and
    // layout in step with the window.
    if (event->type() == QEvent::WindowStateChange) {
        retranslate_fullscreen_button();
        QTimer::singleShot(0, this, &SyncedLyricsViewer::apply_presentation_layout);
    }
}

bool SyncedLyricsViewer::eventFilter(QObject *watched, QEvent *event)
{
    // The artwork follows the height its area is given.
    if (watched == artwork_area_ && event->type() == QEvent::Resize)
        apply_artwork_size();
    // The event is passed on, so the area still handles its own resize.
    return QDialog::eventFilter(watched, event);
}

} // namespace vellora
