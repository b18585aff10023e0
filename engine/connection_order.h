#pragma once
// The order of a download's connection rows as the progress window shows them: by connection
// number; the table lists them in the order they first reported. Pure.

#include <vector>

#include "engine/download.h"

namespace download {

// Stable sort by ConnectionInfo::number.
void sort_connections(std::vector<ConnectionInfo>& rows);

}  // namespace download
