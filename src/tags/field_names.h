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

} // namespace vellora
