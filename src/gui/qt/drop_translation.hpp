#pragma once

#include <QMimeData>

#include "app/drop_command.hpp"

namespace ostrel {

// What a drop onto the list carries, as DropOnList reads it: the local files
// among the dropped URLs, and the formats that may hold a link
// (text/x-moz-url, text/uri-list, _NETSCAPE_URL, text/plain with any
// parameters) with their bytes as Qt hands them over. Other formats are not
// read at all, so that a large image costs nothing.
DropPayload DropPayloadFromMime(const QMimeData& mime);

}  // namespace ostrel
