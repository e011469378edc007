#include "core/sort_key.h"

#include "core/tag_schema.h"

#include <cmath>

namespace vellora {

namespace {

// A ReplayGain text ("-6.52 dB", "0.988553") as a number in millionths, so that gains sort by
// value and not by their digits; nullopt for a text that holds no finite number.
std::optional<qint64> replaygain_millionths(QString text)
{
    text = text.trimmed();
    if (text.endsWith(u"db", Qt::CaseInsensitive))
        text.chop(2);
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::abs(value) > 1e9)
        return std::nullopt;
    return qint64(std::llround(value * 1e6));
}

} // namespace

ColumnSortKey column_sort_key(const Track &track, const QString &key, const QVariant &value)
{
    if (key == u"duration_text")
        return {0, track.duration_ms, 0, 0, {}};
    if (key == u"quality_text")
        return {0, track.sample_rate, track.bits_per_sample, track.channels, {}};
    const QString text = value.toString();
    if (key == u"bpm" || key == u"track" || key == u"discnumber" || key == u"disctotal" ||
        key == u"tracktotal" || key == u"rating wmp") {
        if (const std::optional<qint64> number = text_to_integer(text))
            return {0, *number, 0, 0, {}};
    }
    if (is_replaygain_tag_key(key)) {
        if (const std::optional<qint64> number = replaygain_millionths(text))
            return {0, *number, 0, 0, {}};
    }
    return {1, 0, 0, 0, NaturalKey(text)};
}

} // namespace vellora
