/*
 * Checks the pure functions that turn a service's file names, progress and torrent states into
 * local paths, message lines and transfer states. No server or runtime is involved; most cases are
 * rows of input and expected result. A path is first made relative to the torrent's folder and
 * cleaned, and a separate function picks the folder, so the two have to agree on when the
 * torrent's name is used.
 */
#include <gtest/gtest.h>

#include "debrid/realdebrid_torrents.h"
#include "debrid/transfer_paths.h"
#include "core/utf8.h"
#include "engine/files/naming.h"

namespace {

namespace fs = std::filesystem;
using namespace debrid_torrents;

// Separators are unified and parts trimmed, including the wide space U+3000. A parent step
// anywhere rejects the whole path instead of being resolved, while device names and forbidden
// characters are only rewritten.
TEST(TransferPaths, SafeRelativePath) {
  struct Case {
    const char* name;
    std::string given;
    fs::path want;  // empty: no path
  } const kCases[] = {
      {"plain", "a/b.bin", "a/b.bin"},
      {"backslashes", "a\\sub\\c.srt", "a/sub/c.srt"},
      {"current folder dropped", "a/./b.bin", "a/b.bin"},
      {"empty parts dropped", "//a///b.bin", "a/b.bin"},
      {"parts trimmed", " a \u3000/ b.bin ", "a/b.bin"},
      {"parent step anywhere", "../x.bin", ""},
      {"parent step inside", "a/../../x.bin", ""},
      {"device name", "CON.txt", "_CON.txt"},
      {"forbidden characters", "a:b?.bin", "a_b_.bin"},
      {"nothing left", " / ./ ", ""},
      {"empty", "", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(safe_relative_path(c.given), c.want) << c.name;
  // Every part stays within what Linux takes for one name, cut between characters.
  std::string long_name;
  // Each é takes 2 bytes in UTF-8, so the name has 400 bytes before ".mkv". The cut has to shorten
  // the stem, keep the extension and not split a character.
  for (int i = 0; i < 200; ++i) long_name += "é";
  const fs::path cut = safe_relative_path("dir/" + long_name + ".mkv");
  EXPECT_LE(cut.filename().string().size(), naming::kMaxNameBytes);
  EXPECT_EQ(cut.extension(), ".mkv");
  EXPECT_TRUE(utf8::valid(cut.filename().string()));
}

// The first folder is dropped only if it equals the transfer's name and there are several files,
// because download_folder then adds that name itself: "Show/a.mkv" becomes "a.mkv" inside
// "t/Show". A single file gets no such folder and keeps its own.
TEST(TransferPaths, RelativePathAndFolder) {
  struct Case {
    const char* name;
    std::string path, transfer;
    std::size_t files;
    std::string want;
  } const kCases[] = {
      {"transfer folder dropped", "Show/a.mkv", "Show", 3, "a.mkv"},
      {"names compared trimmed", "/ Show /sub/c.srt", "Show ", 2, "sub/c.srt"},
      {"single file keeps its folder", "Show/a.mkv", "Show", 1, "Show/a.mkv"},
      {"other first folder kept", "Other/a.mkv", "Show", 2, "Other/a.mkv"},
      {"a file named like the transfer", "Show", "Show", 2, "Show"},
      {"leading separators", "\\/a.mkv", "x", 2, "a.mkv"},
  };
  for (const auto& c : kCases) EXPECT_EQ(relative_file_path(c.path, c.transfer, c.files), c.want) << c.name;

  EXPECT_EQ(download_folder("t", "Show", 1), fs::path("t"));
  EXPECT_EQ(download_folder("t", "Show", 3), fs::path("t/Show"));
  // Names that can't serve as a folder fall back to "torrent"; ".." in particular would lead out
  // of the target.
  for (const char* blank : {"", "   ", "..", "."}) EXPECT_EQ(download_folder("t", blank, 2), fs::path("t/torrent")) << blank;
  EXPECT_EQ(download_folder("t", "", 0), fs::path("t/torrent"));
}

// Steps are tens, rounded down and held between 0 and 100, so small changes between polls give the
// same line. 0.7f is stored slightly below 0.7 and still has to give 70, not 60.
TEST(TransferPaths, ProgressLines) {
  struct Case {
    float fraction;
    int want;
  } const kCases[] = {{0.19f, 10}, {0.95f, 90}, {1.0f, 100}, {7.5f, 100}, {-0.2f, 0}, {0.0f, 0}, {0.7f, 70}};
  for (const auto& c : kCases) EXPECT_EQ(percent_step(c.fraction), c.want) << c.fraction;
  EXPECT_EQ(progress_line("AllDebrid", {"Downloading", true, 0.42f}), "AllDebrid is downloading the torrent: Downloading, 40%");
  EXPECT_EQ(progress_line("Premiumize", {"queued", false, 0}), "Premiumize is downloading the torrent: queued");
}

TEST(RealDebridTorrents, StatusOfInfo) {
  using debrid::DebridError;
  using debrid::DebridErrorKind;
  using C = DebridErrorKind::Code;
  auto info = [](std::string status, double progress = 0) {
    return realdebrid::RdInfo{.filename = "T", .status = std::move(status), .progress = progress, .files = {}, .links = {}};
  };
  EXPECT_EQ(realdebrid::torrent_status(info("magnet_conversion")), debrid::TransferStatus(debrid::TransferProgress{"magnet conversion", true, 0}));
  // The service counts progress in percent, the transfer as a fraction: 42.5 becomes 0.425.
  EXPECT_EQ(realdebrid::torrent_status(info("downloading", 42.5)), debrid::TransferStatus(debrid::TransferProgress{"downloading", true, 0.425f}));
  // States are compared with exact letter case, so "Downloaded" is taken as still in progress, not
  // as ready.
  EXPECT_EQ(realdebrid::torrent_status(info("Downloaded")), debrid::TransferStatus(debrid::TransferProgress{"Downloaded", true, 0}));
  EXPECT_EQ(realdebrid::torrent_status(info("dead")), debrid::TransferStatus(DebridError(DebridErrorKind::of(C::TorrentUnavailable))));
  EXPECT_EQ(realdebrid::torrent_status(info("magnet_error")), debrid::TransferStatus(DebridError(DebridErrorKind::of(C::TorrentUnavailable))));
  EXPECT_EQ(realdebrid::torrent_status(info("virus")), debrid::TransferStatus(DebridError(DebridErrorKind::of(C::FileRefused))));
  EXPECT_EQ(realdebrid::torrent_status(info("error")), debrid::TransferStatus(DebridError(DebridErrorKind::of(C::ServiceDown))));

  auto done = info("downloaded");
  // Each file has a path, a size and a selected flag. Two are selected and there are two links, so
  // they pair in order: /a with the first, /c with the second.
  done.files = {{"/a", 1, 1}, {"/b", 2, 0}, {"/c", 3, 1}, {"/d", 4, 0}};
  done.links = {"https://h/1", "https://h/2"};
  EXPECT_EQ(realdebrid::torrent_status(done),
            debrid::TransferStatus(debrid::ReadyTransfer{"T", {{"/a", "https://h/1", 1}, {"/c", "https://h/2", 3}}}));
  // Three links for two selected files can't be paired reliably, so all links are kept with no
  // path and size 0.
  done.links.push_back("https://h/3");
  EXPECT_EQ(realdebrid::torrent_status(done),
            debrid::TransferStatus(debrid::ReadyTransfer{"T", {{"", "https://h/1", 0}, {"", "https://h/2", 0}, {"", "https://h/3", 0}}}));
}

}  // namespace
