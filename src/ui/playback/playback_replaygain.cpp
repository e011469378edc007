// ReplayGain in playback: the gain each track starts with in either engine, a changed setting heard
// at once, and values a scan or an edit has just changed.
#include "audio/exclusive_player.h"
#include "audio/shared_playback.h"
#include "core/i18n.h"
#include "ui/playback/playback_controller.h"
#include "ui/window/main_window.h"

namespace vellora {

using namespace Qt::StringLiterals;

AppliedGain PlaybackController::replaygain_for(const TrackPtr &track)
{
    if (!track)
        return {};
    // Smart plays album gain while the album plays in its order, track gain in shuffle.
    const bool in_order = playback_order_.order_mode() != u"shuffle";
    return replaygain_.gain_for(*track, in_order);
}

void PlaybackController::apply_replaygain_settings(const ReplayGainSettings &settings)
{
    replaygain_.set_settings(settings);
    settings.save(window_.settings());
    replaygain_values_changed();
}

void PlaybackController::replaygain_values_changed()
{
    if (current_track_) {
        const AppliedGain gain = replaygain_for(current_track_);
        // The exclusive engine applies it to what it decodes from now on, a moment ahead of what
        // is heard; the shared one through the output's volume at once.
        if (_is_exclusive_mode())
            exclusive_->set_gain(gain.factor);
        else
            shared_->set_gain(shared_volume_factor(gain));
        const QString note = replaygain_note(replaygain_.settings(), gain, !_is_exclusive_mode());
        if (!note.isEmpty())
            window_.show_status(note, 4000);
    }
    if (preloaded_track_)
        shared_->set_preload_gain(shared_volume_factor(replaygain_for(preloaded_track_)));
}

} // namespace vellora
