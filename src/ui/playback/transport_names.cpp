/*
 * Gives each transport control an accessible name, a description and, unless it has a tooltip of
 * its own, a tooltip, all through vellora::tr for the current language; the play button's words
 * follow the playing state.
 */
#include "ui/playback/transport_names.h"

#include "core/i18n.h"

#include <QAbstractButton>
#include <QAbstractSlider>

namespace vellora {

namespace {
// A control that shows only a glyph also gets its name as a tooltip, unless it has one of its own.
void name(QWidget *widget, const QString &text, const QString &description, bool tooltip = true)
{
    if (!widget)
        return;
    // A tooltip equal to the accessible name was set here before, so it is replaced: switching
    // from playing to paused turns the "Pause" tooltip into "Play".
    const bool own_tooltip = !widget->toolTip().isEmpty() && widget->toolTip() != widget->accessibleName();
    widget->setAccessibleName(text);
    widget->setAccessibleDescription(description);
    if (tooltip && !own_tooltip)
        widget->setToolTip(text);
}
} // namespace

void name_play_button(QAbstractButton *play, bool playing)
{
    if (playing)
        name(play, vellora::tr("Pause", "一時停止"),
             vellora::tr("Pauses the track.", "曲を一時停止します。"));
    else
        name(play, vellora::tr("Play", "再生"), vellora::tr("Plays the track.", "曲を再生します。"));
}

void name_transport_controls(const TransportControls &c, bool playing)
{
    name(c.previous, vellora::tr("Previous", "前の曲"),
         vellora::tr("Plays the previous track.", "前の曲を再生します。"));
    name(c.stop, vellora::tr("Stop", "停止"), vellora::tr("Stops playback.", "再生を停止します。"));
    name(c.next, vellora::tr("Next", "次の曲"), vellora::tr("Plays the next track.", "次の曲を再生します。"));
    // The seek slider gets a name and a description but no tooltip.
    name(c.seek, vellora::tr("Seek", "シーク"),
         vellora::tr("The playing position; click to play from there.",
                     "再生位置です。クリックした位置から再生します。"),
         false);
    name_play_button(c.play, playing);
}

} // namespace vellora
