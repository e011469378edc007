#pragma once

#include "core/track.h"

#include <QString>

#include <initializer_list>
#include <string>
#include <utility>

namespace vellora {

// Compact JSON written straight into a byte buffer, for output that streams many records: the same
// text as Json::dump() with non-ASCII left unescaped, without building a tree first.
void append_json_string(std::string &out, QStringView text);

// The record as one JSON object (the members of Track::to_dict(), then `extra` in order).
void append_track_json(std::string &out, const Track &track,
                       std::initializer_list<std::pair<const char *, QString>> extra = {});

} // namespace vellora
