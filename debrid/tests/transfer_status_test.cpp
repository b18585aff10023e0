/*
 * Checks the plain functions that turn a debrid service's answer into the shared transfer state,
 * which is ready, progress or an error. No server or runtime is needed: a test fills in an answer
 * struct, calls the function and compares the result. The last test sends the same awkward texts
 * down five service paths, so that they are all held to one cleaning rule.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "debrid/realdebrid_torrents.h"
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
  // The flag beside the fraction tells whether the fraction is known: a size of 0 gives false and
  // 0, while 50 of 200 bytes gives true and 0.25. Code 7 shows the service's own text, or "error
  // 7" when there is none.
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
  // The nameless folder adds no path segment, so its file comes out as "w" and not "/w". "empty"
  // has neither children nor a link and yields nothing, while "w" has an empty link and is still
  // collected, leaving that fault for the caller to see.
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
  // Status words are matched with their case: "Finished" is not the ready word "finished" and is
  // shown as progress with no known fraction.
  EXPECT_EQ(premiumize::transfer_state(PmTransfer{.status = "Finished"}),
            debrid::TransferState(TransferProgress{"Finished", false, 0}));
  EXPECT_EQ(premiumize::transfer_state(PmTransfer{.status = "running", .progress = 0.5}),
            debrid::TransferState(TransferProgress{"running", true, 0.5f}));
  EXPECT_EQ(premiumize::transfer_state(PmTransfer{.status = "banned", .message = "Nope"}),
            debrid::TransferState(DebridError(DebridErrorKind::other("Nope"))));
  // An empty message counts as none, so the status word becomes the error text.
  EXPECT_EQ(premiumize::transfer_state(PmTransfer{.status = "timeout", .message = ""}),
            debrid::TransferState(DebridError(DebridErrorKind::other("timeout"))));
}

// Every status text or failure message a service sends reaches the user trimmed, without control
// characters and at most 300 characters long; one that holds nothing else falls back to its plain
// form.
TEST(TransferStatus, ServiceTextsAreShownSafely) {
  struct Source {
    const char* name;
    std::function<std::string(const std::string&)> text_of;
    std::string fallback;
  };
  // std::get throws when the state holds another alternative, so a text that ended up in the wrong
  // kind of state fails the test too.
  const auto progress_text = [](const auto& state) { return std::get<TransferProgress>(state).text; };
  const auto error_text = [](const auto& state) { return std::get<DebridError>(state).kind->text; };
  const auto magnet = [](const std::string& t, std::int64_t code) {
    alldebrid::AdMagnet m;
    m.status = t;
    m.statusCode = code;
    return alldebrid::magnet_state(m);
  };
  const auto transfer = [](const std::string& word, std::optional<std::string> message) {
    premiumize::PmTransfer p;
    p.status = word;
    p.message = std::move(message);
    return premiumize::transfer_state(p);
  };
  const auto torrent = [](const std::string& t) {
    realdebrid::RdInfo info;
    info.status = t;
    return realdebrid::torrent_status(info);
  };
  const Source sources[] = {
      {"AllDebrid progress", [&](const std::string& t) { return progress_text(magnet(t, 1)); }, ""},
      {"AllDebrid failure", [&](const std::string& t) { return error_text(magnet(t, 7)); }, "error 7"},
      {"Premiumize progress", [&](const std::string& t) { return progress_text(transfer(t, std::nullopt)); }, ""},
      {"Premiumize failure", [&](const std::string& t) { return error_text(transfer("error", t)); }, "error"},
      {"Real-Debrid progress", [&](const std::string& t) { return progress_text(torrent(t)); }, ""},
  };
  struct Case {
    const char* name;
    std::string text;
    std::string want;  // empty: the source's fallback
  };
  // The control byte goes but printable text after it stays, so ESC "[31m" leaves "[31m". CR and
  // LF become one space each, hence the two spaces in "two  lines". The C1 literal is split after
  // \x9B because the hex escape would otherwise swallow the "2".
  const Case cases[] = {
      {"terminal escapes", "\x1b[31mqueued\x1b[0m\x07", "[31mqueued[0m"},
      {"line breaks and edges", "  two\r\nlines\t ", "two  lines"},
      {"C1 controls", "\xC2\x9B" "2Jup\xC2\x85", "2Jup"},
      {"nothing but controls", "\x01\x02\x7F\n", ""},
      {"too long", std::string(400, 'w'), std::string(300, 'w')},
  };
  for (const Source& source : sources) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(source.name) + ": " + c.name);
      // An empty want stands for the source's fallback, which for the progress sources is itself
      // empty.
      EXPECT_EQ(source.text_of(c.text), c.want.empty() ? source.fallback : c.want);
    }
  }
}

}  // namespace
