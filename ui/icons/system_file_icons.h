#pragma once
// The desktop's own pictures of file types, looked up by the "file icons" worker (MIME type, then
// the icon theme) so the UI thread never waits for the disk, and cached for the run: an entry goes
// from pending to found or to none once. VORQ_SYSTEM_ICONS=0 turns the look-ups off.
#include <cstdint>
#include <optional>
#include <string>

#include "ui/icons/file_kind.h"
#include "ui/icons/icon_set.h"

namespace fileicons {

// A picture file of the desktop's theme, as read by the worker.
struct SystemIcon {
  std::string uri;  // "bytes://vorq/file-icon/system/<kind>/<pixels>/<file name>"
  themeicons::Bytes bytes;
};

// The picture for (kind, pixels) if the worker found one; while that size is pending, the found
// picture of the nearest size of the same kind. A first query of a key sends it to the worker,
// which wakes the UI when it has answered. UI thread; the cache lock is held only briefly.
[[nodiscard]] std::optional<SystemIcon> query_system_icon(const FileKind& kind, std::uint32_t pixels);

// The worker's look-up for one key (also what tests call directly): none when system icons are
// off, the type has no picture in the desktop's themes or the file cannot be read.
[[nodiscard]] std::optional<SystemIcon> fetch_system_icon(const FileKind& kind, std::uint32_t pixels);

// Blocks until the worker has answered every key sent so far (tests).
void wait_for_system_icons();
// Waits as wait_for_system_icons, then forgets every answer, so that the next query of each key is
// a first one again (tests that watch a first query, whatever queried before them).
void forget_system_icons();

}  // namespace fileicons
