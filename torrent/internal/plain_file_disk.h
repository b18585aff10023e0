#pragma once
// The engine's disk back-end: pieces written and read with plain file calls on the engine's own
// thread, with the file choice of a newly added torrent taken from the start.

#include <memory>

#include <libtorrent/session_params.hpp>

namespace torrent::internal {

// For `lt::session_params::disk_io_constructor`.
std::unique_ptr<lt::disk_interface> plain_file_disk(lt::io_context& io, const lt::settings_interface& settings,
                                                    lt::counters& counters);

}  // namespace torrent::internal
