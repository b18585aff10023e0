#pragma once

#include <libtorrent/settings_pack.hpp>

namespace torrent::internal {

// Sizes a session that holds a single torrent (a command's): one disk thread and one hashing
// thread, and queues and buffers for a few peers, instead of the engine's defaults for hundreds
// of torrents and peers. A loopback gigabyte downloads as fast with these.
void size_for_one_torrent(lt::settings_pack& pack);

}  // namespace torrent::internal
