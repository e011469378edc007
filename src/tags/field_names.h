#pragma once

#include "tags/taglib_bridge.h"

#include <QString>

#include <optional>

namespace vellora {

// The field name a tag key is looked up and written under: the key itself, except for the few
// keys whose common field name differs ("contentgroup" is "grouping", "track" is "tracknumber").
QString easy_field_name(const QString &tag_key);

// The TagLib property key of a field name in a container whose name view maps names onto its own
// frames or atoms (ID3v2, MP4, ASF, APE). Nothing for names without a standard frame or atom.
std::optional<TagLib::String> mapped_property_key(const QString &field_name, TagFamily family);

// A table built by `build(family)` once per tag family, the first time that family is asked for.
// Each call site (each `Build` type) keeps its own tables.
template <typename Build> const auto &per_family(TagFamily family, const Build &build)
{
    static const auto id3 = build(TagFamily::Id3), vorbis = build(TagFamily::Vorbis),
                      mp4 = build(TagFamily::Mp4), other = build(TagFamily::Other);
    switch (family) {
    case TagFamily::Id3:
        return id3;
    case TagFamily::Vorbis:
        return vorbis;
    case TagFamily::Mp4:
        return mp4;
    default:
        return other;
    }
}

} // namespace vellora
