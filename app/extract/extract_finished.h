#pragma once
// The automatic extraction of finished downloads: an archive that finished is queued for
// extraction when its package or the settings ask for it. A download started early under its
// Download File Info window waits until the window keeps it, so nothing is unpacked for a
// download the user then cancels or sends elsewhere. UI thread.

#include <cstdint>
#include <span>

namespace app {

struct App;

// `asked`: the user's own answer finished them (Start Download on an early start): a password the
// archive asks for is asked with the keyboard, as the Extract command's is.
void extract_finished(App& app, std::span<const std::uint64_t> ids, bool asked = false);

}  // namespace app
