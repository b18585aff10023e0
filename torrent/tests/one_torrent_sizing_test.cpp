#include "torrent/internal/one_torrent_sizing.h"

#include <gtest/gtest.h>

#include <libtorrent/session.hpp>
#include <libtorrent/settings_pack.hpp>

namespace {

// A command's session holds one torrent and a few peers: every queue and buffer the engine sizes for
// hundreds of them is smaller, none is off. The request queue above all: at the default 500 blocks a
// loopback download kept 8 MiB of blocks in flight in the program's memory.
TEST(OneTorrentSizing, EveryQueueAndBufferIsSmallerThanTheEnginesDefaultAndNoneIsOff) {
  const lt::settings_pack defaults = lt::default_settings();
  lt::settings_pack sized = lt::default_settings();
  torrent::internal::size_for_one_torrent(sized);
  const struct {
    lt::settings_pack::int_types name;
    const char* what;
  } cases[] = {
      {lt::settings_pack::aio_threads, "disk threads"},
      {lt::settings_pack::alert_queue_size, "alert queue"},
      {lt::settings_pack::max_queued_disk_bytes, "queued disk bytes"},
      {lt::settings_pack::send_buffer_watermark, "send buffer"},
      {lt::settings_pack::max_peer_recv_buffer_size, "receive buffer"},
      {lt::settings_pack::max_out_request_queue, "request queue"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_LT(sized.get_int(c.name), defaults.get_int(c.name));
    EXPECT_GT(sized.get_int(c.name), 0);
  }
  EXPECT_GE(sized.get_int(lt::settings_pack::hashing_threads), 1);
  EXPECT_LE(sized.get_int(lt::settings_pack::hashing_threads), defaults.get_int(lt::settings_pack::hashing_threads));
}

}  // namespace
