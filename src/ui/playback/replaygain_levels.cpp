/*
 * Works out the gain a track plays with: the ReplayGain tags in its record become values,
 * ReplayGainLevels applies the current settings to them, and replaygain_note turns the result into
 * a short status text.
 */
#include "ui/playback/replaygain_levels.h"

#include "audio/loudness.h"
#include "core/i18n.h"
#include "tags/replaygain_tags.h"

namespace vellora {

using namespace Qt::StringLiterals;

ReplayGainValues ReplayGainLevels::values_of(const Track &track)
{
    const ReplayGainTags tags = replaygain_tags_of(track);
    return replaygain_values(tags.track_gain, tags.track_peak, tags.album_gain, tags.album_peak);
}

AppliedGain ReplayGainLevels::gain_for(const Track &track, bool album_in_order) const
{
    // Off returns a default AppliedGain without reading the tags.
    if (settings_.mode == ReplayGainMode::Off)
        return {};
    return applied_gain(settings_, values_of(track), album_in_order);
}

QString replaygain_note(const ReplayGainSettings &settings, const AppliedGain &gain, bool shared)
{
    if (settings.mode == ReplayGainMode::Off)
        return {};
    // After the gain text comes at most one qualifier, and fallback takes precedence over
    // limited_by_peak.
    QString note = tr("ReplayGain", "リプレイゲイン") + u' ' + replaygain_gain_text(gain.gain_db);
    if (gain.fallback)
        note += tr(" (no values: fallback)", "（値なし: 代替値）");
    else if (gain.limited_by_peak)
        note += tr(" (limited by the peak)", "（ピークで制限）");
    // In shared mode a positive gain notes that it is raised only up to full volume.
    if (shared && gain.gain_db > 0.0)
        note += tr(", raised only up to full volume", "、音量の上限まで");
    return note;
}

} // namespace vellora
