/*
 * Reads and writes the ReplayGain settings, turns the stored tag texts into optional numbers, and
 * works out the gain a track plays with. load brings every dB setting into ±24 dB.
 * replaygain_values drops blank texts and peaks that are not positive. applied_gain picks the
 * scope, adds the pre-amp or takes the fallback, caps the result by the peak and converts it to a
 * linear factor. shared_volume_factor then bounds a boost for an output that applies the factor
 * through its volume.
 */
#include "audio/replaygain_policy.h"

#include "audio/loudness.h"
#include "audio/sample_gain.h"

#include <algorithm>
#include <cmath>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

constexpr char MODE_KEY[] = "playback/replaygain_mode";
constexpr char PREAMP_KEY[] = "playback/replaygain_preamp_db";
constexpr char CLIPPING_KEY[] = "playback/replaygain_prevent_clipping";
constexpr char FALLBACK_KEY[] = "playback/replaygain_fallback_db";
// Every dB setting is clamped to this range on load, so a stored 30 loads as 24 and a stored -40
// loads as -24.
constexpr double LIMIT_DB = 24.0;

double setting_db(const QSettings &settings, const char *key)
{
    bool ok = false;
    const double value = settings.value(QString::fromLatin1(key), 0.0).toDouble(&ok);
    // A value that does not convert, or converts to infinity or NaN, loads as 0 dB rather than
    // being clamped.
    return ok && std::isfinite(value) ? std::clamp(value, -LIMIT_DB, LIMIT_DB) : 0.0;
}

std::optional<double> number(const QString &text)
{
    // Blank or whitespace-only text counts as absent without reaching the parser.
    return text.trimmed().isEmpty() ? std::nullopt : parse_replaygain_number(text);
}

std::optional<double> peak(const QString &text)
{
    const std::optional<double> value = number(text);
    // A peak of zero or below counts as absent, because the clipping limit takes its logarithm;
    // for example "0" gives no peak.
    return value && *value > 0.0 ? value : std::nullopt;
}

} // namespace

QString replaygain_mode_name(ReplayGainMode mode)
{
    switch (mode) {
    case ReplayGainMode::Track:
        return u"track"_s;
    case ReplayGainMode::Album:
        return u"album"_s;
    case ReplayGainMode::Smart:
        return u"smart"_s;
    case ReplayGainMode::Off:
        break;
    }
    // Off, and any value outside the four modes, is named "off".
    return u"off"_s;
}

ReplayGainMode replaygain_mode_from_name(const QString &name)
{
    // Off is left out of the search because it is the result for any name that matches none of
    // these, including an empty one.
    for (ReplayGainMode mode : {ReplayGainMode::Track, ReplayGainMode::Album, ReplayGainMode::Smart})
        if (name == replaygain_mode_name(mode))
            return mode;
    return ReplayGainMode::Off;
}

ReplayGainSettings ReplayGainSettings::load(const QSettings &settings)
{
    ReplayGainSettings loaded;
    loaded.mode = replaygain_mode_from_name(settings.value(QString::fromLatin1(MODE_KEY)).toString());
    loaded.preamp_db = setting_db(settings, PREAMP_KEY);
    loaded.fallback_db = setting_db(settings, FALLBACK_KEY);
    // Clipping prevention is on when the setting was never stored.
    loaded.prevent_clipping = settings.value(QString::fromLatin1(CLIPPING_KEY), true).toBool();
    return loaded;
}

void ReplayGainSettings::save(QSettings &settings) const
{
    settings.setValue(QString::fromLatin1(MODE_KEY), replaygain_mode_name(mode));
    settings.setValue(QString::fromLatin1(PREAMP_KEY), preamp_db);
    settings.setValue(QString::fromLatin1(CLIPPING_KEY), prevent_clipping);
    settings.setValue(QString::fromLatin1(FALLBACK_KEY), fallback_db);
}

ReplayGainValues replaygain_values(const QString &track_gain, const QString &track_peak,
                                   const QString &album_gain, const QString &album_peak)
{
    return {number(track_gain), peak(track_peak), number(album_gain), peak(album_peak)};
}

AppliedGain applied_gain(const ReplayGainSettings &settings, const ReplayGainValues &values,
                         bool album_in_order)
{
    AppliedGain applied;
    if (settings.mode == ReplayGainMode::Off)
        return applied;
    // Smart takes the album scope only when the track plays as part of its album in order;
    // otherwise it behaves like Track.
    const bool album =
        settings.mode == ReplayGainMode::Album || (settings.mode == ReplayGainMode::Smart && album_in_order);
    // The other scope stands in when the preferred one is missing.
    const std::optional<double> gain =
        album ? (values.album_gain_db ? values.album_gain_db : values.track_gain_db)
              : (values.track_gain_db ? values.track_gain_db : values.album_gain_db);
    // The peak follows the gain actually used: the album peak is preferred only when an album gain
    // exists. If album mode falls back to the track gain, the track peak comes first.
    const std::optional<double> peak = album && values.album_gain_db
                                           ? (values.album_peak ? values.album_peak : values.track_peak)
                                           : (values.track_peak ? values.track_peak : values.album_peak);
    if (gain) {
        applied.gain_db = *gain + settings.preamp_db;
    } else {
        // A track without any gain gets the fallback as it stands, without the pre-amp.
        applied.gain_db = settings.fallback_db;
        applied.fallback = true;
    }
    applied.peak = peak;
    // The limit is the gain that brings the peak to full scale. A peak of 0.5 allows
    // -20·log10(0.5) ≈ 6.02 dB, so a gain of 8 dB is cut to 6.02. The fallback gain is capped in
    // the same way.
    if (settings.prevent_clipping && peak && applied.gain_db > -20.0 * std::log10(*peak)) {
        applied.gain_db = -20.0 * std::log10(*peak);
        applied.limited_by_peak = true;
    }
    applied.factor = static_cast<float>(gain_factor(applied.gain_db));
    return applied;
}

float shared_volume_factor(const AppliedGain &gain)
{
    // Only a boost is bounded, to between 1 and 1/peak. A factor of 2.0 with a peak of 0.8 gives
    // 1.25; with a peak of 1.2, 1/peak is 0.83, so the result is 1. A cut is returned unchanged.
    if (gain.factor > 1.0f && gain.peak)
        return std::max(1.0f, std::min(gain.factor, static_cast<float>(1.0 / *gain.peak)));
    return gain.factor;
}

} // namespace vellora
