/*
 * Drives the torrent commands through run() and checks the exit status, the two captured streams
 * and the files left on disk. run_torrent() builds a new console and service table per call, so
 * calls share nothing but the folders and links a test hands them. Tests that need a peer open a
 * second lab session in the test process, wait for its Finished phase and pass its loopback
 * address to the command inside the magnet link. That seeding session has to stay alive until the
 * last command using the link has returned.
 */
#include "cli/full/full_commands.h"
#include "cli/run.h"

#include "cli/tests/fakes.h"
#include "testing/child_process.h"
#include "testing/pattern.h"
#include "testing/temp_folder.h"
#include "torrent/lab_session.h"
#include "torrent/torrent_create.h"
#include "torrent/torrent_session.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <thread>

#include <signal.h>
#include <unistd.h>

namespace cli {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct TorrentRun {
  int status;
  std::string out;
  std::string err;
};

// `sessions`, when given, counts the torrent sessions the command opened.
TorrentRun run_torrent(const std::vector<std::string>& args, int* sessions = nullptr,
                       std::chrono::milliseconds listing_limit = std::chrono::minutes(3)) {
  testing::CapturedConsole c;
  Services services;
  services.full_commands = run_full_command;
  services.console = &c.console;
  // Counts before opening, so an attempt that fails is counted too. The pointer is null when the
  // caller doesn't count.
  services.open_torrent_session = [sessions](const torrent::SessionConfig& config) {
    if (sessions) ++*sessions;
    return torrent::open_lab_session(config, {});
  };
  // The limit shows up in the expected messages: the default reads "3 minutes", the 300ms one test
  // passes reads "0.3 seconds". Another default breaks the first text.
  services.torrent_listing_limit = listing_limit;
  const int status = run(args, services);
  return {status, c.out.str(), c.err.str()};
}

class TorrentCommands : public ::testing::Test {
 protected:
  // Declared before root_, because members are initialised in that order and root_ is read from
  // it. GoogleTest builds a new fixture object per test, so each test starts with its own folder.
  const fixture::TempFolder folder_{"cli-torrent"};
  const fs::path root_ = folder_.path();
};

TEST_F(TorrentCommands, CreateThenInfoShowTheFiles) {
  const auto folder = root_ / "pack";
  fs::create_directories(folder / "sub");
  fixture::write_pattern_file(folder / "a.bin", 3000);
  // 2 * 1024 * 1024 + 1 is 2097153; with the 3000 bytes of a.bin that makes the total of 2100153
  // expected from torrent-info below.
  fixture::write_pattern_file(folder / "sub" / "b.bin", 2 * 1024 * 1024 + 1);
  const auto output = (root_ / "pack.torrent").string();

  const auto created = run_torrent({"torrent-create", folder.string(), "-o", output});
  ASSERT_EQ(created.status, 0) << created.err;
  // A version 1 info hash is 20 bytes, so 40 hex digits. The whole line is then compared and the
  // hash worked out again from the written file, which shows that the printed hash and the file
  // agree.
  const std::string hash = created.out.substr(0, 40);
  EXPECT_EQ(created.out, hash + "  " + output + "\n");
  EXPECT_EQ(torrent::info_hash_of(fixture::read_text_file(output)), hash);
  // This run writes over the first one's output and must print the same hash: nothing that changes
  // between two runs may enter the hashed part.
  const auto created_json = run_torrent({"--json", "torrent-create", folder.string(), "-o", output});
  EXPECT_EQ(created_json.out, "{\"info_hash\":\"" + hash + "\",\"path\":\"" + output + "\"}\n");

  // A .torrent file is read without a session (its threads and sockets were most of the command's time).
  int sessions = 0;
  const auto info = run_torrent({"torrent-info", output}, &sessions);
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(sessions, 0);
  // The walk's order is the file system's: find each line rather than fixing their order.
  EXPECT_TRUE(info.out.starts_with("pack  " + hash + "  2100153 bytes\n")) << info.out;
  // Sizes are right-aligned in 16 columns: 12 spaces before 3000, 9 before 2097153.
  EXPECT_NE(info.out.find("            3000  a.bin\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("         2097153  sub/b.bin\n"), std::string::npos) << info.out;
  const auto info_json = run_torrent({"--json", "torrent-info", output});
  ASSERT_EQ(info_json.status, 0);
  const auto parsed = nlohmann::json::parse(info_json.out);
  EXPECT_EQ(parsed["info_hash"], hash);
  EXPECT_EQ(parsed["size"], 2100153);
  EXPECT_EQ(parsed["files"].size(), 2u);
}

TEST_F(TorrentCommands, ReportFailuresWithTheirTexts) {
  const auto missing = run_torrent({"torrent-create", (root_ / "none").string(), "-o", (root_ / "x.torrent").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Error: path \"" + (root_ / "none").string() + "\" doesn't exist\n");
  EXPECT_FALSE(fs::exists(root_ / "x.torrent"));

  // Nothing to share: no torrent is written that nothing could open.
  fs::create_directories(root_ / "empty" / "inner");
  fixture::write_text_file(root_ / "empty" / "inner" / "zero.txt", "");
  // Two forms of "nothing": a folder tree whose one file has zero bytes, and that file given by
  // itself.
  for (const auto& nothing : {root_ / "empty", root_ / "empty" / "inner" / "zero.txt"}) {
    SCOPED_TRACE(nothing.string());
    const auto refused = run_torrent({"torrent-create", nothing.string(), "-o", (root_ / "x.torrent").string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Error: \"" + nothing.string() +
                               "\" holds no data to share: a torrent needs a file that isn't empty\n");
    EXPECT_FALSE(fs::exists(root_ / "x.torrent"));
  }

  fixture::write_text_file(root_ / "page.torrent", "<html><body>not here</body></html>");
  const auto page = run_torrent({"--json", "torrent-info", (root_ / "page.torrent").string()});
  EXPECT_EQ(page.status, 1);
  EXPECT_EQ(page.out, "{\"error\":\"this is not a magnet link or a .torrent file\"}\n");

  // The file a failure is about is named, the system's reason below it.
  const auto absent = run_torrent({"torrent-info", (root_ / "absent.torrent").string()});
  EXPECT_EQ(absent.status, 1);
  EXPECT_EQ(absent.err, "Error: error reading \"" + (root_ / "absent.torrent").string() +
                            "\"\n\nCaused by:\n    No such file or directory\n");
  fixture::write_pattern_file(root_ / "a.bin", 100);
  const auto nowhere = (root_ / "no-folder" / "a.torrent").string();
  const auto unwritten = run_torrent({"--json", "torrent-create", (root_ / "a.bin").string(), "-o", nowhere});
  EXPECT_EQ(unwritten.status, 1);
  // In JSON the system's reason follows on the same line after a colon, and the quotes around the
  // path are escaped; text mode puts it under "Caused by:".
  EXPECT_EQ(unwritten.out, "{\"error\":\"error writing \\\"" + nowhere + "\\\": No such file or directory\"}\n");
}

TEST_F(TorrentCommands, GetDownloadsAMagnetFromALoopbackSeeder) {
  const auto data = root_ / "seed" / "film.bin";
  fs::create_directories(data.parent_path());
  fixture::write_pattern_file(data, 4 * 1024 * 1024 + 99);
  const auto created = torrent::create_torrent(data);
  ASSERT_TRUE(created);
  torrent::SessionConfig config;
  config.home = root_ / "seeder";
  auto seeder = torrent::open_lab_session(config, {});
  ASSERT_TRUE(seeder);
  const auto hash = (*seeder)->add(created->bytes, {.folder = data.parent_path()});
  ASSERT_TRUE(hash);
  for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
    if ((*seeder)->status(*hash)->phase == torrent::TorrentPhase::Finished) break;
    std::this_thread::sleep_for(20ms);
  }
  // x.pe names a peer directly, so the command finds the seeder without a tracker. The port is
  // read from the open session rather than fixed here.
  const std::string magnet = "magnet:?xt=urn:btih:" + *hash + "&dn=film.bin&x.pe=127.0.0.1:" +
                             std::to_string((*seeder)->port());

  const auto target = root_ / "target";
  fs::create_directories(target);
  const auto got = run_torrent({"--json", "torrent-get", magnet, "-o", target.string()});
  ASSERT_EQ(got.status, 0) << got.out << got.err;
  EXPECT_TRUE(fixture::file_matches_pattern(target / "film.bin", 4 * 1024 * 1024 + 99));
  EXPECT_NE(got.out.find("{\"event\":\"done\",\"path\":\"" + target.string() + "\",\"size\":4194403}\n"),
            std::string::npos)
      << got.out;
  EXPECT_NE(got.out.find("\"event\":\"progress\""), std::string::npos);

  // film.bin is now in the target, so the same download without --use-existing must stop. The
  // waiting line still comes first, since the names to look for are in the file list the peer
  // sends.
  const auto again = run_torrent({"torrent-get", magnet, "-o", target.string()});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "waiting up to 3 minutes for the peers of " + magnet + " to send its file list\n" +
                           "Error: files of the torrent are already there (1, first: " +
                           (target / "film.bin").string() +
                           "); add --use-existing to use them, or choose another folder with -o\n");
  const auto reuse = run_torrent({"torrent-get", magnet, "-o", target.string(), "--use-existing"});
  EXPECT_EQ(reuse.status, 0) << reuse.err;
  EXPECT_EQ(reuse.out, "saved in " + target.string() + "\n");
}

// A loopback seeder of `root` (a file or a folder) and the magnet link that names it as its peer.
struct LoopbackSeeder {
  std::unique_ptr<torrent::TorrentSession> session;
  torrent::CreatedTorrent created;
  std::string magnet;
};

// Gives the session up to 20 seconds to reach Finished, so that a command started afterwards meets
// a peer holding the whole data. The checks are EXPECT_ because ASSERT_ can't be used in a
// function that returns a value.
LoopbackSeeder seed(const fs::path& root, const fs::path& home) {
  LoopbackSeeder out;
  auto created = torrent::create_torrent(root);
  EXPECT_TRUE(created);
  out.created = std::move(*created);
  torrent::SessionConfig config;
  config.home = home;
  auto session = torrent::open_lab_session(config, {});
  EXPECT_TRUE(session);
  out.session = std::move(*session);
  // A folder's files go straight into the folder given, a lone file into its parent.
  const auto folder = fs::is_directory(root) ? root : root.parent_path();
  const auto hash = out.session->add(out.created.bytes, {.folder = folder});
  EXPECT_TRUE(hash);
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (out.session->status(*hash)->phase != torrent::TorrentPhase::Finished && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  // Asked again because the loop also ends at the deadline; this tells a finished seeder from one
  // that ran out of time.
  EXPECT_EQ(out.session->status(*hash)->phase, torrent::TorrentPhase::Finished);
  out.magnet = "magnet:?xt=urn:btih:" + *hash + "&x.pe=127.0.0.1:" + std::to_string(out.session->port());
  return out;
}

TEST_F(TorrentCommands, GetOfChosenFilesLeavesNoHiddenFileBehind) {
  // Both files share the torrent's one piece, so the file left out has bytes to park somewhere.
  const auto pack = root_ / "seed" / "pack";
  fs::create_directories(pack);
  fixture::write_pattern_file(pack / "a.bin", 1000);
  fixture::write_pattern_file(pack / "b.bin", 3000);
  const auto seeder = seed(pack, root_ / "seeder");
  const auto files = torrent::metadata_files(seeder.created.bytes);
  ASSERT_TRUE(files);
  // File numbers follow the order inside the torrent, which the test doesn't fix, so b.bin may be
  // 0 or 1. It is looked up by path, and its distance from begin() is the number later given to
  // --files.
  const auto wanted = std::find_if(files->begin(), files->end(), [](const auto& f) { return f.path == "b.bin"; });
  ASSERT_NE(wanted, files->end());

  const auto target = root_ / "target";
  fs::create_directories(target);
  // A number that names no file is refused before anything is written.
  const auto none = run_torrent({"torrent-get", seeder.magnet, "-o", target.string(), "--files", "0,7"});
  EXPECT_EQ(none.status, 1);
  EXPECT_TRUE(none.err.ends_with(
      "Error: the torrent has no file numbered 7: torrent-info lists its files with their numbers\n"))
      << none.err;
  EXPECT_TRUE(fs::is_empty(target));

  const auto got = run_torrent({"torrent-get", seeder.magnet, "-o", target.string(), "--files",
                                std::to_string(wanted - files->begin()), "--seconds", "30"});
  ASSERT_EQ(got.status, 0) << got.out << got.err;
  EXPECT_TRUE(fixture::file_matches_pattern(target / "pack" / "b.bin", 3000));
  EXPECT_FALSE(fs::exists(target / "pack" / "a.bin"));
  std::vector<std::string> names;
  // directory_iterator lists dot files too but doesn't go into subfolders, hence the two folders.
  // The target gives "pack" and pack gives "b.bin"; a file with parked bytes in either would add a
  // name. Sorting is needed because the iteration order is unspecified.
  for (const auto& folder : {target, target / "pack"}) {
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"b.bin", "pack"}));
}

// Ctrl+C while torrent-info waits for a torrent's file list ends the command as the signal does,
// and leaves no session folder in the temporary folder.
TEST_F(TorrentCommands, CtrlCLeavesNoSessionFolderBehind) {
  const auto temp = root_ / "temp";
  // Has to exist before the polling starts: fs::is_empty() throws on a missing path, here and in
  // the final check.
  fs::create_directories(temp);
  const std::string magnet = "magnet:?xt=urn:btih:a2bc5f702ea0923d02aee5e73918ce8e6dd3c493&dn=none.bin";
  // EXPECT_EXIT runs the block in a child process, so the changed TMPDIR and the signal don't
  // reach the test process, while whatever the child leaves in temp is still there for the check
  // that follows.
  EXPECT_EXIT(
      {
        ::setenv("TMPDIR", temp.c_str(), 1);
        // Presses Ctrl+C once the session's folder is there (the listing then waits for peers).
        std::thread press([&] {
          while (fs::is_empty(temp)) std::this_thread::sleep_for(5ms);
          std::this_thread::sleep_for(50ms);
          ::kill(::getpid(), SIGINT);
        });
        press.detach();
        (void)run_torrent({"torrent-info", magnet});
        std::_Exit(3);  // the listing ended by itself: not what is tested
      },
      ::testing::KilledBySignal(SIGINT), "");
  // The streamed path is evaluated only when the check fails, so the iterator isn't dereferenced
  // on an empty folder.
  EXPECT_TRUE(fs::is_empty(temp)) << fs::directory_iterator(temp)->path();
}

// A magnet link no peer answers for: the wait is said before it begins, and its end names the link,
// in text and in JSON.
TEST_F(TorrentCommands, MagnetWithoutPeersSaysWhatItWaitsForAndNamesItAtTheEnd) {
  const std::string magnet = "magnet:?xt=urn:btih:b3bc5f702ea0923d02aee5e73918ce8e6dd3c494&dn=none.bin";
  const std::string waiting = "waiting up to 0.3 seconds for the peers of " + magnet + " to send its file list\n";
  const std::string error = "no peer sent the file list of " + magnet + " in 0.3 seconds";
  const std::vector<std::vector<std::string>> commands{{"torrent-info", magnet},
                                                       {"torrent-get", magnet, "-o", (root_ / "out").string()}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command.front());
    const auto text = run_torrent(command, nullptr, 300ms);
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.err, waiting + "Error: " + error + "\n");
  }
  // JSON mode leaves the waiting line out altogether: standard output must be exactly one error
  // object and standard error empty.
  const auto json = run_torrent({"--json", "torrent-info", magnet}, nullptr, 300ms);
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.out, nlohmann::json({{"error", error}}).dump() + "\n");
  EXPECT_EQ(json.err, "");
  // torrent-get was given this folder while it didn't exist; it must not be created when the file
  // list never arrives.
  EXPECT_FALSE(fs::exists(root_ / "out"));
}

// A magnet link in capitals, as QR codes often carry it, is read like the same link in lower case.
TEST_F(TorrentCommands, InfoReadsAMagnetLinkWrittenInCapitals) {
  const auto data = root_ / "seed" / "clip.bin";
  fs::create_directories(data.parent_path());
  fixture::write_pattern_file(data, 5000);
  const auto seeder = seed(data, root_ / "seeder");
  std::string capitals = seeder.magnet;
  // Parameter names and hash letters change, while the digits, dots and colons of the peer address
  // don't, so the link still leads to the seeder. The lambda takes unsigned char because toupper()
  // is undefined for negative values other than EOF.
  std::transform(capitals.begin(), capitals.end(), capitals.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  ASSERT_TRUE(capitals.starts_with("MAGNET:?XT=URN:BTIH:"));
  const auto info = run_torrent({"--json", "torrent-info", capitals});
  ASSERT_EQ(info.status, 0) << info.out << info.err;
  const auto parsed = nlohmann::json::parse(info.out);
  EXPECT_EQ(parsed["info_hash"], seeder.created.info_hash);
  EXPECT_EQ(parsed["size"], 5000);
}

TEST_F(TorrentCommands, SayWhichTrackersTheyLeaveOutAndWhy) {
  const auto data = root_ / "seed" / "clip.bin";
  fs::create_directories(data.parent_path());
  fixture::write_pattern_file(data, 5000);
  const auto seeder = seed(data, root_ / "seeder");
  struct Case {
    const char* tracker;
    const char* reason;
  };
  const Case cases[] = {
      {"http://127.0.0.1:6969/announce", "it is on this computer or the local network, which torrents never contact"},
      {"udp://192.168.1.20:6969", "it is on this computer or the local network, which torrents never contact"},
      {"wss://tracker.example/announce", "it is no http, https or udp address"},
  };
  // The link and the expected text grow in the same loop, so the messages must come in the order
  // of the tr parameters.
  std::string magnet = seeder.magnet;
  std::string want;
  for (const auto& c : cases) {
    magnet += "&tr=" + std::string(c.tracker);
    want += "tracker " + std::string(c.tracker) + " left out: " + c.reason + "\n";
  }
  const auto info = run_torrent({"torrent-info", magnet});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.err, want + "waiting up to 3 minutes for the peers of " + magnet + " to send its file list\n");

  const auto json = run_torrent({"--json", "torrent-info", magnet});
  ASSERT_EQ(json.status, 0) << json.err;
  // Only the first line is parsed: dropped trackers are reported as event objects ahead of the
  // result, so the whole output is not one JSON document.
  const auto first = nlohmann::json::parse(json.out.substr(0, json.out.find('\n')));
  EXPECT_EQ(first["event"], "tracker_dropped");
  EXPECT_EQ(first["tracker"], cases[0].tracker);
}

}  // namespace
}  // namespace cli
