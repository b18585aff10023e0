#include "torrent/internal/disk_flushes.h"

#include <gtest/gtest.h>

namespace torrent::internal {
namespace {

TEST(DiskFlushes, AFinishCountsOnceTheFlushAskedAfterItComesBack) {
  DiskFlushes flushes;
  int asks = 0;
  const auto ask = [&] { ++asks; };
  // A flush asked before the finish (for a piece map) does not settle it.
  flushes.hold_piece_map("a", {true, false}, ask);
  EXPECT_FALSE(flushes.finished_written("a", ask));
  EXPECT_FALSE(flushes.finished_written("a", ask));
  EXPECT_EQ(asks, 2) << "one flush for the map, one for the finish, none again while it is on its way";
  flushes.answered("a");
  EXPECT_FALSE(flushes.finished_written("a", ask));
  flushes.answered("a");
  EXPECT_TRUE(flushes.finished_written("a", ask));
  EXPECT_TRUE(flushes.finished_written("b", ask) == false && asks == 3) << "each torrent has its own";

  // More files chosen and finished again: flushed anew.
  flushes.unsettle("a");
  EXPECT_FALSE(flushes.finished_written("a", ask));
  EXPECT_EQ(asks, 4);
  flushes.answered("a");
  EXPECT_TRUE(flushes.finished_written("a", ask));

  // Answers beyond what was asked, or for a torrent forgotten since, settle nothing later.
  flushes.answered("a");
  flushes.drop("b");
  flushes.answered("b");
  flushes.unsettle("a");
  EXPECT_FALSE(flushes.finished_written("a", ask));
  EXPECT_FALSE(flushes.finished_written("b", ask));
}

TEST(DiskFlushes, APieceMapIsHeldUntilItsFlushComesBack) {
  DiskFlushes flushes;
  const auto ask = [] {};
  flushes.hold_piece_map("a", {true, false}, ask);
  flushes.hold_piece_map("b", {true}, ask);
  EXPECT_TRUE(flushes.take_written_maps().empty());
  flushes.answered("a");
  EXPECT_EQ(flushes.take_written_maps(), (std::map<std::string, std::vector<bool>>{{"a", {true, false}}}));
  EXPECT_TRUE(flushes.take_written_maps().empty()) << "taken once";

  // A newer map replaces the held one and waits for its own flush.
  flushes.hold_piece_map("b", {true, true}, ask);
  flushes.answered("b");
  EXPECT_TRUE(flushes.take_written_maps().empty());
  flushes.answered("b");
  EXPECT_EQ(flushes.take_written_maps(), (std::map<std::string, std::vector<bool>>{{"b", {true, true}}}));
}

}  // namespace
}  // namespace torrent::internal
