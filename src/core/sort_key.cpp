#include "core/sort_key.h"

namespace vellora {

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
    return {1, 0, 0, 0, NaturalKey(text)};
}

} // namespace vellora
