#pragma once
// How loud a track plays under the ReplayGain setting: which stored gain applies (track or album),
// the pre-amp, the limit the peak sets, and the gain of tracks that carry no values.

#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>

namespace vellora {

enum class ReplayGainMode { Off, Track, Album, Smart };

// Settings names of the modes: "off", "track", "album", "smart".
QString replaygain_mode_name(ReplayGainMode mode);
ReplayGainMode replaygain_mode_from_name(const QString &name);

struct ReplayGainSettings
{
    ReplayGainMode mode = ReplayGainMode::Off;
    double preamp_db = 0.0;       // added to the stored gain
    bool prevent_clipping = true; // never more gain than the peak leaves room for
    double fallback_db = 0.0;     // for tracks without values

    // Read from / written to the application's settings (values out of range are brought in).
    static ReplayGainSettings load(const QSettings &settings);
    void save(QSettings &settings) const;
};

// The values a track carries, already read as numbers.
struct ReplayGainValues
{
    std::optional<double> track_gain_db;
    std::optional<double> track_peak;
    std::optional<double> album_gain_db;
    std::optional<double> album_peak;
};

// The texts as stored (REPLAYGAIN_* fields) as numbers; a text that is not a finite number is absent.
ReplayGainValues replaygain_values(const QString &track_gain, const QString &track_peak,
                                   const QString &album_gain, const QString &album_peak);

struct AppliedGain
{
    double gain_db = 0.0; // what plays: 0 when off
    float factor = 1.0f;  // the linear factor of it; exactly 1 when off
    bool limited_by_peak = false;
    bool fallback = false;      // the track carried no value of the mode
    std::optional<double> peak; // the peak that goes with the gain
};

// The gain a track plays with. `album_in_order`: the track is played as part of its album in
// order (Smart then takes the album gain; in shuffle the track gain).
AppliedGain applied_gain(const ReplayGainSettings &settings, const ReplayGainValues &values,
                         bool album_in_order);

// The factor for the shared output, which applies it to the output's volume: a positive gain is
// always kept within the peak (the volume cannot clip the samples itself), and the output keeps the
// volume times this factor at or below full scale, so a positive gain is heard only where the
// volume leaves room for it.
float shared_volume_factor(const AppliedGain &gain);

} // namespace vellora
