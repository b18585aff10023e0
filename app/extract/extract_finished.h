#pragma once
// The automatic extraction of finished downloads: an archive that finished is queued for
// extraction when its package or the settings ask for it. A download started early under its
// Download File Info window waits until the window keeps it, so nothing is unpacked for a
// download the user then cancels or sends elsewhere. UI thread.

#include <cstdint>
#include <span>

namespace app {

struct App;

void extract_finished(App& app, std::span<const std::uint64_t> ids);

}  // namespace app
