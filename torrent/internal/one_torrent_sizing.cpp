#include "torrent/internal/one_torrent_sizing.h"

namespace torrent::internal {

void size_for_one_torrent(lt::settings_pack& pack) {
  // The writes are made on the engine's own thread (plain_file_disk); the disk threads read for
  // uploads and check files, and each thread that allocates has its own heap arena.
  pack.set_int(lt::settings_pack::aio_threads, 1);
  pack.set_int(lt::settings_pack::hashing_threads, 1);
  pack.set_int(lt::settings_pack::alert_queue_size, 256);
  pack.set_int(lt::settings_pack::max_queued_disk_bytes, 256 * 1024);
  pack.set_int(lt::settings_pack::send_buffer_watermark, 128 * 1024);
  pack.set_int(lt::settings_pack::send_buffer_low_watermark, 16 * 1024);
  pack.set_int(lt::settings_pack::max_peer_recv_buffer_size, 512 * 1024);
  pack.set_int(lt::settings_pack::max_out_request_queue, 100);
}

}  // namespace torrent::internal
