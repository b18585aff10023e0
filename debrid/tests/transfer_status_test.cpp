#include <gtest/gtest.h>

#include "debrid/transfer_status.h"

namespace {

using debrid::DebridError;
using debrid::DebridErrorKind;
using debrid::TransferProgress;
using C = DebridErrorKind::Code;

TEST(TransferStatus, AllDebridMagnetStates) {
  struct Case {
    alldebrid::AdMagnet magnet;
    debrid::TransferState want;
  };
  const Case cases[] = {
      {{.size = 0, .status = "Queued", .statusCode = 1}, TransferProgress{"Queued", false, 0}},
      {{.size = 200, .status = "Downloading", .statusCode = 1, .downloaded = 50}, TransferProgress{"Downloading", true, 0.25f}},
      {{.statusCode = 4}, debrid::Ready{}},
      {{.statusCode = 11}, DebridError(DebridErrorKind::of(C::FileUnavailable))},
      {{.statusCode = 15}, DebridError(DebridErrorKind::of(C::TorrentUnavailable))},
      {{.status = "Error", .statusCode = 7}, DebridError(DebridErrorKind::other("Error"))},
      {{.statusCode = 7}, DebridError(DebridErrorKind::other("error 7"))},
      {{.statusCode = -1}, DebridError(DebridErrorKind::other("error -1"))},
  };
  for (const Case& c : cases) EXPECT_EQ(alldebrid::magnet_state(c.magnet), c.want) << c.magnet.statusCode;
}

TEST(TransferStatus, AllDebridTreeIsWalkedDepthFirst) {
  using alldebrid::AdNode;
  const std::vector<AdNode> tree = {
      {.n = "A", .e = {{.n = "x", .s = 1, .l = "lx"}, {.n = "B", .e = {{.n = "y", .s = 2, .l = "ly"}}}}},
      {.n = "z", .s = 3, .l = "lz"},
      {.n = "empty"},
      {.n = "", .e = {{.n = "w", .l = ""}}},
  };
  std::vector<debrid::TransferFile> files;
  alldebrid::collect_files(tree, "", files);
  EXPECT_EQ(files, (std::vector<debrid::TransferFile>{{"A/x", "lx", 1}, {"A/B/y", "ly", 2}, {"z", "lz", 3}, {"w", "", 0}}));
}

TEST(TransferStatus, PremiumizeTransferStates) {
  using premiumize::PmTransfer;
  EXPECT_EQ(premiumize::transfer_state(PmTransfer{.status = "finished"}), debrid::TransferState(debrid::Ready{}));
  EXPECT_EQ(premiumize::transfer_state(PmTransfer{.status = "seeding"}), debrid::TransferState(debrid::Ready{}));
  EXPECT_EQ(premiumize::transfer_state(PmTransfer{.status = "Finished"}),
            debrid::TransferState(TransferProgress{"Finished", false, 0}));
  EXPECT_EQ(premiumize::transfer_state(PmTransfer{.status = "running", .progress = 0.5}),
            debrid::TransferState(TransferProgress{"running", true, 0.5f}));
  EXPECT_EQ(premiumize::transfer_state(PmTransfer{.status = "banned", .message = "Nope"}),
            debrid::TransferState(DebridError(DebridErrorKind::other("Nope"))));
  EXPECT_EQ(premiumize::transfer_state(PmTransfer{.status = "timeout", .message = ""}),
            debrid::TransferState(DebridError(DebridErrorKind::other("timeout"))));
}

}  // namespace
