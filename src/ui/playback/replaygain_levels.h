#pragma once
// The gain each track plays with under the ReplayGain setting, from the values stored in its file.

#include "audio/replaygain_policy.h"
#include "core/track.h"

#include <QHash>

#include <memory>

namespace vellora {

class ReplayGainLevels
{
public:
    const ReplayGainSettings &settings() const { return settings_; }
    void set_settings(const ReplayGainSettings &settings) { settings_ = settings; }

    // The gain of `track`; `album_in_order` when the play order plays albums as they are (not
    // shuffled). Off gives exactly a factor of 1 without reading anything.
    AppliedGain gain_for(const Track &track, bool album_in_order);

    // The values of a file may have changed (a scan wrote them, a save replaced the file).
    void forget(const QString &path) { values_.remove(path); }
    void forget_all() { values_.clear(); }

    // The values stored in the file, read once and kept.
    const ReplayGainValues &values_of(const QString &path);

private:
    ReplayGainSettings settings_;
    QHash<QString, ReplayGainValues> values_;
};

// "-6.02 dB" as a short note for the output line, or empty when off.
QString replaygain_note(const ReplayGainSettings &settings, const AppliedGain &gain, bool shared);

} // namespace vellora
