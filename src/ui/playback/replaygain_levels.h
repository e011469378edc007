#pragma once
// The gain each track plays with under the ReplayGain setting, from the values its record carries.

#include "audio/replaygain_policy.h"
#include "core/track.h"

namespace vellora {

class ReplayGainLevels
{
public:
    const ReplayGainSettings &settings() const { return settings_; }
    void set_settings(const ReplayGainSettings &settings) { settings_ = settings; }

    // The gain of `track`; `album_in_order` when the play order plays albums as they are (not
    // shuffled). Off gives exactly a factor of 1 without looking at the values.
    AppliedGain gain_for(const Track &track, bool album_in_order) const;

    // The values the record carries: read from its file with its other tags, or for a CUE track
    // kept in its stored entry; a scan or an edit changes them in the record.
    static ReplayGainValues values_of(const Track &track);

private:
    ReplayGainSettings settings_;
};

// "-6.02 dB" as a short note for the output line, or empty when off.
QString replaygain_note(const ReplayGainSettings &settings, const AppliedGain &gain, bool shared);

} // namespace vellora
