#include "torrent/torrent_session.h"

#include "testing/child_process.h"
#include "testing/opentracker.h"
#include "testing/pattern.h"
#include "testing/proxy_servers.h"
#include "testing/small_disk.h"
#include "torrent/lab_hybrid.h"
#include "torrent/lab_session.h"
#include "torrent/session_file.h"
#include "torrent/torrent_create.h"
#include "torrent/trackers.h"
#include "torrent/tests/pattern_torrent.h"
#include "torrent/tests/test_folder.h"

#include <libtorrent/bencode.hpp>
#include <libtorrent/entry.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <fstream>
#include <future>
#include <thread>
#include <tuple>

namespace torrent {
namespace {

// aria2c seeding `torrent` from `folder` on a free loopback port; a port another process took
// between its choice and aria2c's bind is chosen again. The pid is -1 when no start succeeded.
std::pair<pid_t, std::uint16_t> start_aria2_seeder(const std::filesystem::path& aria2, const std::filesystem::path& folder,
                                                   const std::filesystem::path& torrent, const std::filesystem::path& log) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    const auto port = fixture::free_loopback_port();
    pid_t pid = fixture::spawn_child({aria2.string(), "-V", "--seed-ratio=0.0", "--enable-dht=false", "--enable-dht6=false",
                                      "--bt-enable-lpd=false", "--enable-peer-exchange=false",
                                      "--listen-port=" + std::to_string(port), "--dir=" + folder.string(),
                                      "--summary-interval=0", torrent.string()},
                                     log, "");
    if (fixture::wait_until_listening(pid, port, log, "aria2c") == fixture::ChildStart::kReady) return {pid, port};
  }
  return {-1, 0};
}

using namespace std::chrono_literals;

// A multi-file torrent with the given paths, each file 1 byte.
std::string torrent_with_paths(const std::vector<std::vector<std::string>>& paths) {
  lt::entry::list_type files;
  for (const auto& path : paths) {
    lt::entry::list_type parts;
    for (const auto& part : path) parts.emplace_back(part);
    lt::entry file(lt::entry::dictionary_t);
    file["length"] = 1;
    file["path"] = std::move(parts);
    files.emplace_back(std::move(file));
  }
  lt::entry info(lt::entry::dictionary_t);
  info["name"] = "bundle";
  info["piece length"] = 16384;
  info["pieces"] = std::string(20, 'x');
  info["files"] = std::move(files);
  lt::entry root(lt::entry::dictionary_t);
  root["info"] = std::move(info);
  std::string out;
  lt::bencode(std::back_inserter(out), root);
  return out;
}

SessionConfig loopback(const std::filesystem::path& home) {
  SessionConfig config;
  config.home = home;
  return config;
}

std::string internal_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TorrentStatus wait_for_finish(TorrentSession& session, const std::string& hash) {
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  TorrentStatus status;
  while (std::chrono::steady_clock::now() < deadline) {
    auto current = session.status(hash);
    if (!current) ADD_FAILURE() << error_text(current.error());
    status = *current;
    if (status.phase == TorrentPhase::Finished || status.error) break;
    std::this_thread::sleep_for(50ms);
  }
  return status;
}

// A lab session at `home` seeding `created` from `folder`, its files checked; none when it could
// not be started.
std::unique_ptr<TorrentSession> seeding(const std::filesystem::path& home, const CreatedTorrent& created,
                                        const std::filesystem::path& folder) {
  auto seeder = open_lab_session(loopback(home), {});
  if (!seeder || !(*seeder)->add(created.bytes, {.folder = folder})) return nullptr;
  if (wait_for_finish(**seeder, created.info_hash).phase != TorrentPhase::Finished) return nullptr;
  return std::move(*seeder);
}

TEST(TorrentCheck, RefusesUnsafeNamesAndNonTorrents) {
  const auto device = check_torrent_bytes(torrent_with_paths({{"a.txt"}, {"docs", "CON.txt"}}));
  ASSERT_TRUE(device);
  EXPECT_EQ(error_text(*device),
            "this torrent has a file name that isn't safe to write here: docs/CON.txt "
            "(a Windows device name (CON, NUL, COM1\u2026))");
  const std::vector<std::pair<std::vector<std::vector<std::string>>, std::string>> cases = {
      {{{"a", ".."}}, "a/.."},
      {{{"x:y"}}, "x:y"},
      {{{"Readme"}, {"README"}}, "README"},
      {{{"dir", "name "}}, "dir/name "},
      {{{"ok.txt"}, {"dir", "caf\xE9.txt"}}, "dir/caf\uFFFD.txt"},
      {{{"dir", std::string(300, 'n') + ".txt"}}, "dir/" + std::string(300, 'n') + ".txt"},
  };
  for (const auto& [paths, where] : cases) {
    const auto problem = check_torrent_bytes(torrent_with_paths(paths));
    ASSERT_TRUE(problem) << where;
    EXPECT_EQ(problem->kind, TorrentError::Kind::UnsafeName) << where;
    EXPECT_EQ(problem->path, where);
  }
  const auto latin1 = check_torrent_bytes(torrent_with_paths({{"caf\xE9"}}));
  ASSERT_TRUE(latin1);
  EXPECT_EQ(error_text(*latin1),
            "this torrent has a file name that isn't safe to write here: caf\uFFFD (a name that isn't valid UTF-8 text)");
  EXPECT_FALSE(check_torrent_bytes(torrent_with_paths({{"a"}, {"sub", "b"}})));
  const auto page = check_torrent_bytes("<!doctype html><html></html>");
  ASSERT_TRUE(page);
  EXPECT_EQ(error_text(*page), "this is not a magnet link or a .torrent file");
  EXPECT_EQ(error_text(other_error("")), "");
}

TEST(TorrentSession, ListsTorrentBytesAndRefusesBadMagnets) {
  const torrent_test::Folder home;
  auto session = open_lab_session(loopback(home.path()), {});
  ASSERT_TRUE(session) << error_text(session.error());
  const auto progress = std::make_shared<ListingRecord>();
  const auto listed =
      (*session)->list({TorrentSource::Kind::TorrentBytes, torrent_with_paths({{"a"}, {"sub", "b"}})}, 1s, progress);
  ASSERT_TRUE(listed) << error_text(listed.error());
  // .torrent bytes are read here: no peers are looked for.
  EXPECT_EQ(listing_progress(*progress), ListingProgress{});
  EXPECT_EQ(listed->name, "bundle");
  ASSERT_EQ(listed->files.size(), 2u);
  EXPECT_EQ(listed->files[1].path, "sub/b");
  EXPECT_EQ(output_folder(*listed, "/dl"), "/dl/bundle");
  // Added, it lists the same paths inside the torrent (the engine's own paths were once cut a
  // folder short: "sub/b" came back as "b").
  const auto added =
      (*session)->add(torrent_with_paths({{"a"}, {"sub", "b"}}), {.folder = home.path() / "dl" / "bundle", .start_paused = true});
  ASSERT_TRUE(added) << error_text(added.error());
  const auto contents = (*session)->contents(*added);
  ASSERT_TRUE(contents);
  ASSERT_EQ(contents->files.size(), 2u);
  EXPECT_EQ(contents->files[0].path, "a");
  EXPECT_EQ(contents->files[1].path, "sub/b");

  const auto bad = (*session)->list({TorrentSource::Kind::Magnet, "magnet:?dn=nothing"}, 1s);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, TorrentError::Kind::NotTorrent);
  const auto silent =
      (*session)->list({TorrentSource::Kind::Magnet, "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567"}, 300ms);
  ASSERT_FALSE(silent);
  EXPECT_EQ(error_text(silent.error()), "no peer sent the torrent's file list in time");
  EXPECT_EQ((*session)->status("0123456789abcdef0123456789abcdef01234567").error().kind, TorrentError::Kind::NotInList);
  EXPECT_EQ((*session)->pause("not a key").error().kind, TorrentError::Kind::NotInList);
}

// A magnet link nobody answers is searched for until its limit (minutes in the program), unless the
// asker gives up on it or the session stops: both end the search at once, and the stop does not
// wait for the limit (the program's exit once hung on a look-up left running in its window).
TEST(TorrentSession, AMagnetListingEndsWhenItsAskerGivesUpOrTheSessionStops) {
  const torrent_test::Folder home;
  auto session = open_lab_session(loopback(home.path()), {});
  ASSERT_TRUE(session) << error_text(session.error());
  const TorrentSource silent{TorrentSource::Kind::Magnet, "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567"};
  const auto listed_within = [](std::future<std::expected<ListedTorrent, TorrentError>>& f) {
    return f.wait_for(60s) == std::future_status::ready;
  };

  const auto progress = std::make_shared<ListingRecord>();
  auto abandoned = std::async(std::launch::async, [&] { return (*session)->list(silent, 10min, progress); });
  progress->stopped = true;
  ASSERT_TRUE(listed_within(abandoned));
  const auto given_up = abandoned.get();
  ASSERT_FALSE(given_up);
  EXPECT_EQ(given_up.error().kind, TorrentError::Kind::NoFileList);
  // The torrent it had added for the search is gone again: the same link can be looked up at once.
  EXPECT_EQ((*session)->status("0123456789abcdef0123456789abcdef01234567").error().kind, TorrentError::Kind::NotInList);
  const auto again = (*session)->list(silent, 300ms);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, TorrentError::Kind::NoFileList);

  const auto running = std::make_shared<ListingRecord>();
  auto searching = std::async(std::launch::async, [&] { return (*session)->list(silent, 10min, running); });
  auto stopping = std::async(std::launch::async, [&] { (*session)->stop(); });
  ASSERT_TRUE(listed_within(searching));
  EXPECT_FALSE(searching.get());
  EXPECT_EQ(stopping.wait_for(60s), std::future_status::ready);
}

// A hybrid (version 1 and 2) torrent is named by its version-1 hash, as magnet links and other
// programs name it; a session kept under the shortened version-2 hash comes back under it.
TEST(TorrentSession, HybridTorrentIsNamedByItsVersion1Hash) {
  const torrent_test::Folder home;
  const torrent_test::Folder data;
  fixture::write_pattern_file(data.path() / "both.bin", 70000);
  const auto hybrid = create_hybrid_torrent(data.path() / "both.bin");
  ASSERT_TRUE(hybrid);
  ASSERT_NE(hybrid->v1, hybrid->short_v2);
  EXPECT_EQ(info_hash_of(hybrid->bytes), hybrid->v1);
  EXPECT_TRUE(magnet_from_torrent(hybrid->bytes)->starts_with("magnet:?xt=urn:btih:" + hybrid->v1 + "&"));
  {
    auto session = open_lab_session(loopback(home.path()), {});
    ASSERT_TRUE(session);
    const auto listed = (*session)->list({TorrentSource::Kind::TorrentBytes, hybrid->bytes}, 1s);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->info_hash, hybrid->v1);
    EXPECT_EQ((*session)->add(hybrid->bytes, {.folder = data.path()}), hybrid->v1);
    EXPECT_EQ((*session)->hashes(), std::vector<std::string>{hybrid->v1});
    EXPECT_EQ(wait_for_finish(**session, hybrid->v1).phase, TorrentPhase::Finished);
    (*session)->stop();
  }

  // As an earlier version kept it.
  const auto dir = home.path() / "session";
  auto entries = read_session_entries(dir);
  ASSERT_EQ(entries.size(), 1u);
  entries[0].info_hash = hybrid->short_v2;
  ASSERT_TRUE(write_session_entries(dir, entries));
  std::filesystem::rename(kept_torrent_path(dir, hybrid->v1), kept_torrent_path(dir, hybrid->short_v2));
  std::filesystem::rename(piece_map_path(dir, hybrid->v1), piece_map_path(dir, hybrid->short_v2));
  auto again = open_lab_session(loopback(home.path()), {});
  ASSERT_TRUE(again);
  EXPECT_EQ((*again)->hashes(), std::vector<std::string>{hybrid->v1});
  EXPECT_TRUE(std::filesystem::exists(kept_torrent_path(dir, hybrid->v1)));
  EXPECT_EQ(wait_for_finish(**again, hybrid->v1).phase, TorrentPhase::Finished);
  // A list entry saved with the old key still reaches it.
  EXPECT_EQ((*again)->held_key(hybrid->short_v2), hybrid->v1);
  EXPECT_TRUE((*again)->forget(hybrid->short_v2, false));
  EXPECT_TRUE((*again)->hashes().empty());
  EXPECT_TRUE(read_session_entries(dir).empty());
  EXPECT_FALSE(std::filesystem::exists(kept_torrent_path(dir, hybrid->v1)));
  (*again)->stop();
}

TEST(TorrentSession, DownloadsFromALoopbackSeeder) {
  const torrent_test::Folder seed_home;
  const torrent_test::Folder seed_data;
  const torrent_test::Folder get_home;
  const torrent_test::Folder target;
  const auto root = seed_data.path() / "set";
  std::filesystem::create_directories(root / "inner");
  fixture::write_pattern_file(root / "one.bin", 3 * 1024 * 1024 + 11);
  fixture::write_pattern_file(root / "inner" / "two.bin", 70000);
  const auto created = create_torrent(root);
  ASSERT_TRUE(created);

  auto seeder = open_lab_session(loopback(seed_home.path()), {});
  ASSERT_TRUE(seeder);
  const auto seed_listing = (*seeder)->list({TorrentSource::Kind::TorrentBytes, created->bytes}, 1s);
  ASSERT_TRUE(seed_listing);
  ASSERT_EQ(output_folder(*seed_listing, seed_data.path()), root);
  const auto seeded = (*seeder)->add(created->bytes, {.folder = root});
  ASSERT_TRUE(seeded) << error_text(seeded.error());
  EXPECT_EQ(*seeded, created->info_hash);
  EXPECT_EQ(wait_for_finish(**seeder, *seeded).phase, TorrentPhase::Finished);
  const std::string peer = "127.0.0.1:" + std::to_string((*seeder)->port());

  auto getter = open_lab_session(loopback(get_home.path()), {});
  ASSERT_TRUE(getter);
  // The magnet link names the seeder, which sends the file list; its scheme may come in capitals.
  const auto progress = std::make_shared<ListingRecord>();
  const auto listed = (*getter)->list(
      {TorrentSource::Kind::Magnet, "MAGNET:?xt=urn:btih:" + created->info_hash + "&x.pe=" + peer}, 60s, progress);
  ASSERT_TRUE(listed) << error_text(listed.error());
  const auto search = listing_progress(*progress);
  EXPECT_GE(search.found, 1u);
  EXPECT_EQ(search.connected, 1u);
  // A peer named in the link comes from no tracker, DHT or local discovery, and this session has no DHT.
  EXPECT_EQ(search.trackers + search.from_trackers + search.from_dht + search.from_local_network, 0u);
  EXPECT_FALSE(search.dht);
  EXPECT_EQ(search.dht_nodes, 0u);
  EXPECT_EQ(listed->info_hash, created->info_hash);
  EXPECT_EQ(listed->name, "set");
  EXPECT_EQ(content_size(*listed), 3u * 1024 * 1024 + 11 + 70000);
  EXPECT_EQ(info_hash_of(listed->torrent_bytes), created->info_hash);

  const auto folder = output_folder(*listed, target.path());
  const auto added = (*getter)->add(listed->torrent_bytes, {.folder = folder, .peers = {peer}});
  ASSERT_TRUE(added) << error_text(added.error());
  const auto status = wait_for_finish(**getter, *added);
  ASSERT_EQ(status.phase, TorrentPhase::Finished) << status.error.value_or("");
  EXPECT_TRUE(fixture::file_matches_pattern(target.path() / "set" / "one.bin", 3 * 1024 * 1024 + 11));
  EXPECT_TRUE(fixture::file_matches_pattern(target.path() / "set" / "inner" / "two.bin", 70000));
  EXPECT_EQ(file_paths(*listed, target.path()).size(), 2u);
  // Adding what the session holds answers with the same torrent.
  EXPECT_EQ((*getter)->add(listed->torrent_bytes, {.folder = folder}), *added);
  // A link listed while the session holds its torrent (a second look-up that meets the first
  // one's torrent) still names the link's peers: a download without them would find no one.
  const auto again = (*getter)->list({TorrentSource::Kind::Magnet, "magnet:?xt=urn:btih:" + created->info_hash + "&x.pe=" + peer}, 60s);
  ASSERT_TRUE(again) << error_text(again.error());
  EXPECT_NE(std::find(again->peers.begin(), again->peers.end(), peer), again->peers.end())
      << ::testing::PrintToString(again->peers);
  EXPECT_TRUE((*getter)->pause(*added));
}

// aria2c, a BitTorrent client users meet, seeds a file it verified; our session fetches it from
// there without tracker or DHT.
TEST(TorrentSession, DownloadsFromAnAria2Seeder) {
  const auto aria2 = fixture::find_program("", "aria2c");
  if (!aria2) GTEST_SKIP() << "aria2c is not installed";
  const torrent_test::Folder seed_data;
  const torrent_test::Folder get_home;
  const torrent_test::Folder target;
  constexpr std::uint64_t kSize = 5 * 1024 * 1024 + 333;
  const auto created = torrent_test::pattern_torrent(seed_data.path() / "movie.bin", kSize);
  ASSERT_TRUE(created);
  fixture::write_text_file(seed_data.path() / "movie.torrent", created->bytes);
  const auto log = seed_data.path() / "aria2.log";
  auto [pid, port] = start_aria2_seeder(*aria2, seed_data.path(), seed_data.path() / "movie.torrent", log);
  ASSERT_GT(pid, 0) << fixture::read_text_file(log);

  auto config = loopback(get_home.path());
  auto getter = open_lab_session(config, {.peers = {"127.0.0.1:" + std::to_string(port)}});
  ASSERT_TRUE(getter);
  ASSERT_TRUE((*getter)->add(created->bytes, {.folder = target.path()}));
  const auto status = wait_for_finish(**getter, created->info_hash);
  EXPECT_EQ(status.phase, TorrentPhase::Finished) << fixture::read_text_file(log);
  EXPECT_TRUE(fixture::file_matches_pattern(target.path() / "movie.bin", kSize));
  fixture::stop_child(pid, 2s);
}

// A swarm met through a real tracker: opentracker on 127.0.0.1 knows an aria2c seeder, and our
// session, told nothing but the tracker (no DHT, discovery or given peers), downloads from it.
TEST(TorrentSession, DownloadsThroughAnOpentrackerSwarm) {
  const auto aria2 = fixture::find_program("", "aria2c");
  if (!fixture::OpenTracker::program()) GTEST_SKIP() << "opentracker is not installed";
  if (!aria2) GTEST_SKIP() << "aria2c is not installed";
  const torrent_test::Folder seed_data;
  const torrent_test::Folder get_home;
  const torrent_test::Folder target;
  constexpr std::uint64_t kSize = 4 * 1024 * 1024 + 901;
  const auto created = torrent_test::pattern_torrent(seed_data.path() / "swarm.bin", kSize);
  ASSERT_TRUE(created);
  const fixture::OpenTracker tracker({created->info_hash});
  const auto bytes = trackers::add_trackers(created->bytes, {tracker.announce_url()});
  ASSERT_TRUE(bytes);
  ASSERT_EQ(info_hash_of(*bytes), created->info_hash);
  fixture::write_text_file(seed_data.path() / "swarm.torrent", *bytes);

  const auto log = seed_data.path() / "aria2.log";
  auto [pid, port] = start_aria2_seeder(*aria2, seed_data.path(), seed_data.path() / "swarm.torrent", log);
  ASSERT_GT(pid, 0) << fixture::read_text_file(log);
  // Our session asks the tracker once at the start, so the seeder must be known by then.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (tracker.seeders(created->info_hash) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(tracker.seeders(created->info_hash), 1u) << fixture::read_text_file(log);

  // The usable-tracker rule drops a tracker on this computer; without the test switch nothing
  // would be asked.
  auto config = loopback(get_home.path());
  auto getter = open_lab_session(config, {.keep_local_trackers = true});
  ASSERT_TRUE(getter);
  // Listed from a magnet link that names only the tracker: the seeder is found through it.
  const auto progress = std::make_shared<ListingRecord>();
  const auto listed = (*getter)->list(
      {TorrentSource::Kind::Magnet, "magnet:?xt=urn:btih:" + created->info_hash + "&tr=" + tracker.announce_url()},
      60s, progress);
  ASSERT_TRUE(listed) << error_text(listed.error()) << fixture::read_text_file(log);
  const auto search = listing_progress(*progress);
  EXPECT_EQ(search.trackers, 1u);
  EXPECT_GE(search.from_trackers, 1u);
  EXPECT_GE(search.found, 1u);
  EXPECT_GE(search.connected, 1u);
  ASSERT_TRUE((*getter)->add(*bytes, {.folder = target.path()}));
  EXPECT_EQ((*getter)->tracker_list(created->info_hash), std::vector<std::string>{tracker.announce_url()});
  const auto status = wait_for_finish(**getter, created->info_hash);
  EXPECT_EQ(status.phase, TorrentPhase::Finished) << fixture::read_text_file(log);
  EXPECT_TRUE(fixture::file_matches_pattern(target.path() / "swarm.bin", kSize));
  fixture::stop_child(pid, 2s);
}

TEST(TorrentSession, KeepsEntriesItCouldNotLoadWhenItSaves) {
  const torrent_test::Folder data, home;
  const auto created = torrent_test::pattern_torrent(data.path() / "a.bin", 1000);
  ASSERT_TRUE(created);
  const auto session_dir = home.path() / "session";
  std::filesystem::create_directories(session_dir);
  // The kept .torrent of the first entry can't be read (a folder in its place), which the repair
  // takes for a passing fault and keeps; the second loads normally.
  const std::string unreadable(40, '0');
  std::filesystem::create_directory(kept_torrent_path(session_dir, unreadable));
  fixture::write_text_file(kept_torrent_path(session_dir, created->info_hash), created->bytes);
  ASSERT_TRUE(write_session_entries(
      session_dir, {{.info_hash = unreadable, .trackers = {"http://tracker.test/announce"}, .save_path = "/kept/here",
                     .paused = true, .upload_limit = 20000},
                    {.info_hash = created->info_hash, .save_path = data.path().string()}}));
  auto session = open_lab_session(loopback(home.path()), {});
  ASSERT_TRUE(session) << error_text(session.error());
  EXPECT_EQ((*session)->hashes(), std::vector<std::string>{created->info_hash});
  (*session)->save();
  const auto saved = read_session_entries(session_dir);
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].info_hash, unreadable);
  EXPECT_EQ(saved[0].save_path, "/kept/here");
  EXPECT_EQ(saved[0].trackers, std::vector<std::string>{"http://tracker.test/announce"});
  EXPECT_TRUE(saved[0].paused);
  EXPECT_EQ(saved[0].upload_limit, 20000u);
  EXPECT_EQ(saved[1].info_hash, created->info_hash);
}

TEST(TorrentSession, TrackersOnThisComputerAreDroppedWithoutTheTestSwitch) {
  const torrent_test::Folder data, home;
  const auto created = torrent_test::pattern_torrent(data.path() / "a.bin", 1000);
  ASSERT_TRUE(created);
  const auto bytes = trackers::add_trackers(created->bytes, {"http://127.0.0.1:6969/announce"});
  ASSERT_TRUE(bytes);
  auto session = open_lab_session(loopback(home.path()), {});
  ASSERT_TRUE(session);
  // The listing says which tracker is left out and why, for the App to tell the user.
  const auto listed = (*session)->list({TorrentSource::Kind::TorrentBytes, *bytes}, 10s);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->left_out, (std::vector<trackers::LeftOutTracker>{
                                  {"http://127.0.0.1:6969/announce", trackers::TrackerRefusal::LocalHost}}));
  ASSERT_TRUE((*session)->add(*bytes, {.folder = data.path()}));
  EXPECT_TRUE((*session)->tracker_list(created->info_hash).empty());
}

// A torrent that names more trackers than most keeps them all, so that the one that answers is
// asked however late it comes: the listing of its file and of its magnet link, and the session's
// torrent once added.
TEST(TorrentSession, EveryUsableTrackerOfATorrentIsKept) {
  const torrent_test::Folder data, home;
  const auto created = torrent_test::pattern_torrent(data.path() / "a.bin", 1000);
  ASSERT_TRUE(created);
  std::vector<std::string> named;
  std::string magnet = "magnet:?xt=urn:btih:" + created->info_hash;
  for (int n = 1; n <= 61; ++n) {
    named.push_back("http://tracker" + std::to_string(n) + ".invalid/announce");
    magnet += "&tr=" + named.back();
  }
  const auto bytes = trackers::add_trackers(created->bytes, named);
  ASSERT_TRUE(bytes);
  auto session = open_lab_session(loopback(home.path()), {});
  ASSERT_TRUE(session);
  const auto progress = std::make_shared<ListingRecord>();
  EXPECT_FALSE((*session)->list({TorrentSource::Kind::Magnet, magnet}, 100ms, progress));
  EXPECT_EQ(listing_progress(*progress).trackers, named.size());
  const auto listed = (*session)->list({TorrentSource::Kind::TorrentBytes, *bytes}, 10s);
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->left_out.empty());
  EXPECT_EQ(trackers::torrent_trackers(listed->torrent_bytes), named);
  ASSERT_TRUE((*session)->add(listed->torrent_bytes, {.folder = data.path(), .start_paused = true}));
  auto in_use = (*session)->tracker_list(created->info_hash);
  std::ranges::sort(in_use);
  std::ranges::sort(named);
  EXPECT_EQ(in_use, named);
}

// A file left out keeps its share of the piece it has in common with a chosen one in the engine's
// hidden part file; ticked later it comes whole, and the torrent's removal with its files takes
// every file with it.
TEST(TorrentSession, AFileLeftOutComesWholeWhenTickedLaterAndGoesWithTheTorrent) {
  const torrent_test::Folder seed_home;
  const torrent_test::Folder seed_data;
  const torrent_test::Folder get_home;
  const torrent_test::Folder target;
  const auto root = seed_data.path() / "pair";
  std::filesystem::create_directories(root);
  constexpr std::uint64_t kLeftOut = 100'000;  // not a whole number of pieces: one is shared
  constexpr std::uint64_t kChosen = 200'000;
  fixture::write_pattern_file(root / "a.bin", kLeftOut);
  fixture::write_pattern_file(root / "b.bin", kChosen);
  const auto created = create_torrent(root);
  ASSERT_TRUE(created);
  const auto files = metadata_files(created->bytes);
  ASSERT_TRUE(files);
  const auto chosen = std::find_if(files->begin(), files->end(), [](const auto& f) { return f.path == "b.bin"; });
  ASSERT_NE(chosen, files->end());

  const auto seeder = seeding(seed_home.path(), *created, root);
  ASSERT_TRUE(seeder);
  const std::string peer = "127.0.0.1:" + std::to_string(seeder->port());

  auto getter = open_lab_session(loopback(get_home.path()), {});
  ASSERT_TRUE(getter);
  const auto folder = target.path() / "pair";
  const auto added = (*getter)->add(
      created->bytes,
      {.folder = folder, .files = std::vector<std::uint64_t>{static_cast<std::uint64_t>(chosen - files->begin())}, .peers = {peer}});
  ASSERT_TRUE(added) << error_text(added.error());
  auto status = wait_for_finish(**getter, *added);
  ASSERT_EQ(status.phase, TorrentPhase::Finished) << status.error.value_or("");
  EXPECT_TRUE(fixture::file_matches_pattern(folder / "b.bin", kChosen));
  EXPECT_FALSE(std::filesystem::exists(folder / "a.bin")) << "the file left out was made";

  ASSERT_TRUE((*getter)->choose_files(*added, std::nullopt));
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!fixture::file_matches_pattern(folder / "a.bin", kLeftOut) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(fixture::file_matches_pattern(folder / "a.bin", kLeftOut));
  status = wait_for_finish(**getter, *added);
  EXPECT_EQ(status.phase, TorrentPhase::Finished) << status.error.value_or("");
  EXPECT_TRUE(fixture::file_matches_pattern(folder / "b.bin", kChosen));

  ASSERT_TRUE((*getter)->forget(*added, true));
  const auto gone = [&] {
    std::error_code ec;
    return !std::filesystem::exists(folder / "a.bin", ec) && !std::filesystem::exists(folder / "b.bin", ec);
  };
  const auto removal = std::chrono::steady_clock::now() + 30s;
  while (!gone() && std::chrono::steady_clock::now() < removal) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(gone()) << "the removal left files behind";
}

// Files of whole pieces: an end file left out leaves no byte of itself anywhere in the torrent's
// folder, hidden part file included, whichever order the pieces are asked in.
TEST(TorrentSession, AnEndFileLeftOutIsNotFetchedInAnyPieceOrder) {
  constexpr std::uint64_t kPiece = 2 * 1024 * 1024;
  const std::string marker = "left-out-bytes;";
  const torrent_test::Folder seed_home;
  const torrent_test::Folder seed_data;
  const auto root = seed_data.path() / "trio";
  std::filesystem::create_directories(root);
  // The file left out is written from a marker no chosen file holds; each case leaves one out.
  const auto write_marked = [&](const std::filesystem::path& path) {
    std::string bytes;
    while (bytes.size() < kPiece) bytes += marker;
    bytes.resize(kPiece);
    std::ofstream(path, std::ios::binary) << bytes;
  };
  write_marked(root / "a.bin");
  fixture::write_pattern_file(root / "b.bin", kPiece);
  write_marked(root / "c.bin");
  const auto created = create_torrent(root);
  ASSERT_TRUE(created);
  const auto files = metadata_files(created->bytes);
  ASSERT_TRUE(files);
  ASSERT_EQ(files->size(), 3u);
  const auto number_of = [&](const std::string& name) {
    return static_cast<std::uint64_t>(
        std::find_if(files->begin(), files->end(), [&](const auto& f) { return f.path == name; }) - files->begin());
  };
  const auto seeder = seeding(seed_home.path(), *created, root);
  ASSERT_TRUE(seeder);
  const std::string peer = "127.0.0.1:" + std::to_string(seeder->port());

  const std::tuple<std::string, std::string, PieceOrder> cases[] = {{"a.bin", "c.bin", PieceOrder::Normal},
                        {"a.bin", "c.bin", PieceOrder::InOrder},
                        {"a.bin", "c.bin", PieceOrder::InOrderEndsFirst},
                        {"c.bin", "a.bin", PieceOrder::Normal},
                        {"c.bin", "a.bin", PieceOrder::InOrder},
                        {"c.bin", "a.bin", PieceOrder::InOrderEndsFirst}};
  for (const auto& [left_out, kept_end, order] : cases) {
    SCOPED_TRACE(left_out + " left out, order " + std::to_string(static_cast<int>(order)));
    const torrent_test::Folder get_home;
    const torrent_test::Folder target;
    auto getter = open_lab_session(loopback(get_home.path()), {});
    ASSERT_TRUE(getter);
    const auto folder = target.path() / "trio";
    const auto added = (*getter)->add(created->bytes, {.folder = folder,
                                                       .files = std::vector<std::uint64_t>{number_of("b.bin"),
                                                                                           number_of(kept_end)},
                                                       .peers = {peer},
                                                       .start_paused = true});
    ASSERT_TRUE(added) << error_text(added.error());
    ASSERT_TRUE((*getter)->set_piece_order(*added, order));
    ASSERT_TRUE((*getter)->resume(*added));
    const auto status = wait_for_finish(**getter, *added);
    ASSERT_EQ(status.phase, TorrentPhase::Finished) << status.error.value_or("");
    EXPECT_TRUE(fixture::file_matches_pattern(folder / "b.bin", kPiece));
    EXPECT_EQ(internal_bytes(folder / kept_end).substr(0, marker.size()), marker);
    (*getter)->save();
    EXPECT_FALSE(std::filesystem::exists(folder / left_out)) << "the file left out was made";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(target.path())) {
      if (!entry.is_regular_file() || entry.path().filename() == kept_end) continue;
      EXPECT_EQ(internal_bytes(entry.path()).find(marker), std::string::npos)
          << entry.path() << " holds bytes of the file left out";
    }
  }
}

// A torrent of more files than the engine keeps open at once: every file comes whole, and no more
// than that many of them are open at any time.
TEST(TorrentSession, ATorrentOfManyFilesKeepsFewOpen) {
  const torrent_test::Folder seed_home;
  const torrent_test::Folder seed_data;
  const torrent_test::Folder get_home;
  const torrent_test::Folder target;
  constexpr int kFiles = 120;
  constexpr std::uint64_t kSize = 10'000;  // pieces span files
  const auto name = [](int i) { return "f" + std::to_string(1000 + i).substr(1) + ".bin"; };
  const auto root = seed_data.path() / "many";
  std::filesystem::create_directories(root);
  for (int i = 0; i < kFiles; ++i) fixture::write_pattern_file(root / name(i), kSize + i);
  const auto created = create_torrent(root);
  ASSERT_TRUE(created);
  const auto seeder = seeding(seed_home.path(), *created, root);
  ASSERT_TRUE(seeder);
  // Slow enough for the count below to see the files while they are written.
  ASSERT_TRUE(seeder->set_limits(created->info_hash, false, 0, true, 400 * 1024));

  auto getter = open_lab_session(loopback(get_home.path()), {});
  ASSERT_TRUE(getter);
  const auto folder = target.path() / "many";
  const auto added = (*getter)->add(
      created->bytes, {.folder = folder, .peers = {"127.0.0.1:" + std::to_string(seeder->port())}});
  ASSERT_TRUE(added) << error_text(added.error());
  // This process's descriptors open on the files being fetched, at their most.
  const auto open_here = [&] {
    std::size_t n = 0;
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
      const auto to = std::filesystem::read_symlink(fd.path(), ec);
      if (!ec && to.parent_path() == folder) ++n;
    }
    return n;
  };
  std::size_t most = 0;
  TorrentStatus status;
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (std::chrono::steady_clock::now() < deadline) {
    most = std::max(most, open_here());
    status = *(*getter)->status(*added);
    if (status.phase == TorrentPhase::Finished || status.error) break;
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(status.phase, TorrentPhase::Finished) << status.error.value_or("");
  for (int i = 0; i < kFiles; ++i) {
    EXPECT_TRUE(fixture::file_matches_pattern(folder / name(i), kSize + i)) << i;
  }
  EXPECT_GT(most, 0u) << "no file was seen open: the count looks at the wrong place";
  EXPECT_LE(most, 40u) << "the engine keeps 40 files open at most";
}

TEST(TorrentSession, SurvivesARestartMidDownloadAndRechecks) {
  const torrent_test::Folder seed_home;
  const torrent_test::Folder seed_data;
  const torrent_test::Folder get_home;
  const torrent_test::Folder target;
  constexpr std::uint64_t kSize = 12 * 1024 * 1024 + 5;  // 7 pieces of 2 MiB
  const auto file = seed_data.path() / "big.bin";
  const auto created = torrent_test::pattern_torrent(file, kSize);
  ASSERT_TRUE(created);
  auto seeder = open_lab_session(loopback(seed_home.path()), {});
  ASSERT_TRUE(seeder);
  ASSERT_TRUE((*seeder)->add(created->bytes, {.folder = seed_data.path()}));
  EXPECT_EQ(wait_for_finish(**seeder, created->info_hash).phase, TorrentPhase::Finished);

  // Slow, so that the restart comes mid-download: a session's own rate limits leave peers on this
  // computer alone, the torrent's limit does not.
  ASSERT_TRUE((*seeder)->set_limits(created->info_hash, false, 0, true, 2 * 1024 * 1024));
  auto config = loopback(get_home.path());
  const LabSwitches lab{.peers = {"127.0.0.1:" + std::to_string((*seeder)->port())}};
  std::vector<bool> before;
  {
    auto getter = open_lab_session(config, lab);
    ASSERT_TRUE(getter);
    ASSERT_TRUE((*getter)->add(created->bytes, {.folder = target.path()}));
    EXPECT_EQ((*getter)->hashes(), std::vector<std::string>{created->info_hash});
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      before = (*getter)->piece_map(created->info_hash);
      if (std::count(before.begin(), before.end(), true) >= 2) break;
      std::this_thread::sleep_for(50ms);
    }
    ASSERT_GE(std::count(before.begin(), before.end(), true), 2);
    ASSERT_LT(std::count(before.begin(), before.end(), true), 7) << "the download ended before the restart";
    ASSERT_TRUE((*getter)->set_limits(created->info_hash, true, 100, false, 0));
    EXPECT_EQ((*getter)->limits(created->info_hash), (TorrentLimits{true, 16384, false, 0}));
    ASSERT_TRUE((*getter)->set_piece_order(created->info_hash, PieceOrder::InOrder));
    (*getter)->stop();
  }
  const auto saved = read_piece_map(piece_map_path(get_home.path() / "session", created->info_hash));
  ASSERT_TRUE(saved);
  before = *saved;
  // A byte of a piece already present is spoilt: a session that trusts its piece map keeps the
  // piece, which proves the restart did not check every piece again.
  const auto first = static_cast<std::size_t>(std::find(before.begin(), before.end(), true) - before.begin());
  {
    std::fstream spoil(target.path() / "big.bin", std::ios::in | std::ios::out | std::ios::binary);
    spoil.seekp(static_cast<std::streamoff>(first * kCreatePieceLength + 7));
    spoil.put('\xAA');
  }
  ASSERT_TRUE((*seeder)->set_limits(created->info_hash, false, 0, false, 0));
  auto again = open_lab_session(config, lab);
  ASSERT_TRUE(again);
  ASSERT_TRUE((*again)->has_torrent(created->info_hash));
  EXPECT_EQ((*again)->limits(created->info_hash), (TorrentLimits{true, 16384, false, 0}));
  ASSERT_TRUE((*again)->set_limits(created->info_hash, false, 0, false, 0));
  const auto resumed = wait_for_finish(**again, created->info_hash);
  ASSERT_EQ(resumed.phase, TorrentPhase::Finished) << resumed.error.value_or("");
  EXPECT_FALSE(fixture::file_matches_pattern(target.path() / "big.bin", kSize));

  // A recheck finds the spoilt piece and fetches it again.
  const auto kept = internal_bytes(get_home.path() / "session" / (created->info_hash + ".torrent"));
  ASSERT_TRUE((*again)->readd(created->info_hash, kept, true)) ;
  const auto repaired = wait_for_finish(**again, created->info_hash);
  ASSERT_EQ(repaired.phase, TorrentPhase::Finished) << repaired.error.value_or("");
  EXPECT_TRUE(fixture::file_matches_pattern(target.path() / "big.bin", kSize));

  ASSERT_TRUE((*again)->pause(created->info_hash));
  EXPECT_EQ((*again)->status(created->info_hash)->phase, TorrentPhase::Paused);
  ASSERT_TRUE((*again)->resume(created->info_hash));
  ASSERT_TRUE((*again)->forget(created->info_hash, false));
  EXPECT_FALSE((*again)->has_torrent(created->info_hash));
  EXPECT_FALSE(std::filesystem::exists(get_home.path() / "session" / (created->info_hash + ".torrent")));
  EXPECT_TRUE(std::filesystem::exists(target.path() / "big.bin"));
}

// A seeding torrent moved to another folder under a new name: never over a file already there (a
// refused move leaves every file in place and the torrent seeding), then its files go, the folders
// they leave inside the old one too, and it seeds from there to a downloader, and again from there
// after a restart and a recheck.
TEST(TorrentSession, AMovedTorrentSharesOnFromItsNewFolderAndIsKeptThere) {
  const torrent_test::Folder home, data, other, get_home, target;
  const auto root = data.path() / "set";
  std::filesystem::create_directories(root / "inner");
  fixture::write_pattern_file(root / "one.bin", 3 * 1024 * 1024 + 11);
  fixture::write_pattern_file(root / "inner" / "two.bin", 70000);
  const auto created = create_torrent(root);
  ASSERT_TRUE(created);
  const auto& hash = created->info_hash;
  const auto moved = other.path() / "renamed set";
  {
    auto seeder = seeding(home.path(), *created, root);
    ASSERT_TRUE(seeder);
    std::filesystem::create_directories(moved);
    fixture::write_pattern_file(moved / "one.bin", 10);
    const auto refused = seeder->move_storage(hash, moved);
    ASSERT_FALSE(refused);
    EXPECT_EQ(std::filesystem::file_size(moved / "one.bin"), 10u);
    EXPECT_TRUE(fixture::file_matches_pattern(root / "one.bin", 3 * 1024 * 1024 + 11));
    EXPECT_TRUE(fixture::file_matches_pattern(root / "inner" / "two.bin", 70000));
    std::filesystem::remove_all(moved);

    ASSERT_TRUE(seeder->move_storage(hash, moved));
    EXPECT_TRUE(fixture::file_matches_pattern(moved / "one.bin", 3 * 1024 * 1024 + 11));
    EXPECT_TRUE(fixture::file_matches_pattern(moved / "inner" / "two.bin", 70000));
    EXPECT_FALSE(std::filesystem::exists(root / "one.bin"));
    EXPECT_FALSE(std::filesystem::exists(root / "inner"));
    EXPECT_TRUE(seeder->move_storage(hash, moved / "."));  // the folder it has
    EXPECT_EQ(wait_for_finish(*seeder, hash).phase, TorrentPhase::Finished);

    auto getter = open_lab_session(loopback(get_home.path()), {});
    ASSERT_TRUE(getter);
    ASSERT_TRUE((*getter)->add(created->bytes,
                               {.folder = target.path() / "set", .peers = {"127.0.0.1:" + std::to_string(seeder->port())}}));
    const auto fetched = wait_for_finish(**getter, hash);
    ASSERT_EQ(fetched.phase, TorrentPhase::Finished) << fetched.error.value_or("");
    EXPECT_TRUE(fixture::file_matches_pattern(target.path() / "set" / "inner" / "two.bin", 70000));
    (*getter)->stop();
    seeder->stop();
  }
  auto again = open_lab_session(loopback(home.path()), {});
  ASSERT_TRUE(again);
  ASSERT_TRUE((*again)->has_torrent(hash));
  ASSERT_TRUE((*again)->readd(hash, created->bytes, true));
  const auto checked = wait_for_finish(**again, hash);
  ASSERT_EQ(checked.phase, TorrentPhase::Finished) << checked.error.value_or("");
  EXPECT_EQ(checked.downloaded, 3u * 1024 * 1024 + 11 + 70000);
  EXPECT_FALSE(std::filesystem::exists(root / "one.bin"));
}

}  // namespace
}  // namespace torrent

namespace torrent {
namespace {

// Peers reached through the SOCKS5 proxy are listed as such; without one the kind is the socket's.
TEST(TorrentSession, PeerListNamesTheConnectionKind) {
  const torrent_test::Folder seed_home, seed_data;
  const auto created = torrent_test::pattern_torrent(seed_data.path() / "a.bin", 2 * 1024 * 1024);
  ASSERT_TRUE(created);
  auto seeder = open_lab_session(loopback(seed_home.path()), {});
  ASSERT_TRUE(seeder);
  const auto seeded = (*seeder)->add(created->bytes, {.folder = seed_data.path()});
  ASSERT_TRUE(seeded);
  const std::string peer = "127.0.0.1:" + std::to_string((*seeder)->port());
  // The seeder turns peers away until it has checked its file.
  const auto checked = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < checked) {
    const auto status = (*seeder)->status(*seeded);
    if (status && status->phase == TorrentPhase::Finished) break;
    std::this_thread::sleep_for(20ms);
  }
  // Slow, so that each getter's peer is still there to look at: a session's own rate limits leave
  // peers on this computer alone, the torrent's limit does not.
  ASSERT_TRUE((*seeder)->set_limits(*seeded, false, 0, true, 16384));
  const fixture::MicrosocksServer socks;
  const fixture::MicrosocksServer guarded(fixture::ProxyUser{"peer", "p@ss:word"});

  struct Case {
    const char* name;
    std::optional<std::string> proxy;
    std::vector<std::string> kinds;
    std::optional<std::pair<std::string, std::string>> login{};
  };
  const Case cases[] = {
      {"through the proxy", "127.0.0.1:" + std::to_string(socks.port()), {"socks"}},
      {"through a proxy that asks for a login", "127.0.0.1:" + std::to_string(guarded.port()), {"socks"},
       std::pair<std::string, std::string>{"peer", "p@ss:word"}},
      {"direct", std::nullopt, {"tcp", "utp"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const torrent_test::Folder home, target;
    auto config = loopback(home.path());
    config.proxy = c.proxy;
    config.proxy_login = c.login;
    auto getter = open_lab_session(config, {});
    ASSERT_TRUE(getter) << error_text(getter.error());
    const auto hash = (*getter)->add(created->bytes, {.folder = target.path(), .peers = {peer}});
    ASSERT_TRUE(hash);
    std::vector<PeerRow> rows;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (rows.empty() && std::chrono::steady_clock::now() < deadline) {
      rows = (*getter)->peer_list(*hash);
      if (rows.empty()) std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(rows.size(), 1u) << socks.output();
    ASSERT_TRUE(rows[0].kind);
    EXPECT_NE(std::find(c.kinds.begin(), c.kinds.end(), *rows[0].kind), c.kinds.end()) << *rows[0].kind;
    (*getter)->stop();
    // The next case starts once the seeder has let this peer go, so that it meets a seeder as fresh as
    // this one did.
    const auto gone = std::chrono::steady_clock::now() + 30s;
    while (!(*seeder)->peer_list(*seeded).empty() && std::chrono::steady_clock::now() < gone) {
      std::this_thread::sleep_for(20ms);
    }
  }
}

// A session bound to an adapter's address (or a bind address) listens there, connects out from
// there and downloads; so does one that turns incoming connections away.
TEST(TorrentSession, ListensAndConnectsFromTheChosenAddress) {
  const torrent_test::Folder seed_home, seed_data;
  constexpr std::uint64_t kSize = 300000;
  const auto created = torrent_test::pattern_torrent(seed_data.path() / "a.bin", kSize);
  ASSERT_TRUE(created);
  auto seeder = open_lab_session(loopback(seed_home.path()), {});
  ASSERT_TRUE(seeder);
  ASSERT_TRUE((*seeder)->add(created->bytes, {.folder = seed_data.path()}));
  const std::string peer = "127.0.0.1:" + std::to_string((*seeder)->port());

  struct Case {
    const char* name;
    std::optional<std::string> adapter, bind;
    bool incoming;
  };
  const Case cases[] = {
      {"adapter address", "127.0.0.1", std::nullopt, true},
      {"bind address", std::nullopt, "127.0.0.1", true},
      {"adapter without incoming connections", "127.0.0.1", std::nullopt, false},
      {"no incoming connections", std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const torrent_test::Folder home, target;
    SessionConfig config;
    config.home = home.path();
    config.dht = config.local_discovery = config.port_mapping = false;
    config.incoming = c.incoming;
    config.adapter_address = c.adapter;
    config.bind_address = c.bind;
    auto getter = TorrentSession::open(config);
    ASSERT_TRUE(getter);
    if (c.incoming) {
      EXPECT_NE((*getter)->port(), 0);
    }
    const auto hash = (*getter)->add(created->bytes, {.folder = target.path(), .peers = {peer}});
    ASSERT_TRUE(hash);
    EXPECT_EQ(wait_for_finish(**getter, *hash).phase, TorrentPhase::Finished);
    EXPECT_TRUE(fixture::file_matches_pattern(target.path() / "a.bin", kSize));
    (*getter)->stop();
  }
}

// A write that finds the disk full stops the torrent with "the disk is full"; once there is room
// again, resuming it (the list's Start) goes on and finishes.
TEST(TorrentSession, AFullDiskStopsTheTorrentAndResumeGoesOn) {
  fixture::SmallDisk disk(2 * 1024 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const torrent_test::Folder seed_home, seed_data, home;
  constexpr std::uint64_t kSize = 5 * 1024 * 1024;
  const auto created = torrent_test::pattern_torrent(seed_data.path() / "a.bin", kSize);
  ASSERT_TRUE(created);
  const auto seeder = seeding(seed_home.path(), *created, seed_data.path());
  ASSERT_TRUE(seeder);
  const std::string peer = "127.0.0.1:" + std::to_string(seeder->port());
  auto getter = open_lab_session(loopback(home.path()), {.peers = {peer}});
  ASSERT_TRUE(getter);
  const auto hash = (*getter)->add(created->bytes, {.folder = disk.path()});
  ASSERT_TRUE(hash);
  const auto stopped = wait_for_finish(**getter, *hash);
  ASSERT_EQ(stopped.phase, TorrentPhase::Error) << stopped.error.value_or("");
  EXPECT_TRUE(stopped.disk_full);
  EXPECT_EQ(stopped.error, "the disk is full");
  EXPECT_LT(stopped.downloaded, kSize);

  ASSERT_TRUE(disk.grow(16 * 1024 * 1024));
  ASSERT_TRUE((*getter)->resume(*hash));
  const auto done = wait_for_finish(**getter, *hash);
  ASSERT_EQ(done.phase, TorrentPhase::Finished) << done.error.value_or("");
  EXPECT_TRUE(fixture::file_matches_pattern(disk.path() / "a.bin", kSize));
  (*getter)->stop();
}

// Another program holds the listening port asked for: the session says so, listens on another
// port and downloads all the same.
TEST(TorrentSession, ATakenListeningPortIsToldAndAnotherTaken) {
  const torrent_test::Folder seed_home, seed_data;
  constexpr std::uint64_t kSize = 300000;
  const auto created = torrent_test::pattern_torrent(seed_data.path() / "a.bin", kSize);
  ASSERT_TRUE(created);
  const auto seeder = seeding(seed_home.path(), *created, seed_data.path());
  ASSERT_TRUE(seeder);
  const std::string peer = "127.0.0.1:" + std::to_string(seeder->port());

  // Held on every address, for TCP alone (as a web server holds it) or UDP alone.
  struct Case {
    const char* name;
    int type;
  };
  for (const Case& c : {Case{"tcp", SOCK_STREAM}, Case{"udp", SOCK_DGRAM}}) {
    SCOPED_TRACE(c.name);
    const int held = ::socket(AF_INET, c.type | SOCK_CLOEXEC, 0);
    ASSERT_GE(held, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    std::uint16_t port = 0;
    for (int attempt = 0; attempt < 20 && port == 0; ++attempt) {
      const std::uint16_t tried = fixture::free_loopback_port();
      address.sin_port = htons(tried);
      if (::bind(held, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) port = tried;
    }
    ASSERT_NE(port, 0);
    if (c.type == SOCK_STREAM) ASSERT_EQ(::listen(held, 4), 0);
    const torrent_test::Folder home, target;
    SessionConfig config;
    config.home = home.path();
    config.dht = config.local_discovery = config.port_mapping = false;
    config.port = port;
    auto getter = TorrentSession::open(config);
    ASSERT_TRUE(getter);
    const auto hash = (*getter)->add(created->bytes, {.folder = target.path(), .peers = {peer}});
    ASSERT_TRUE(hash);
    EXPECT_EQ(wait_for_finish(**getter, *hash).phase, TorrentPhase::Finished);
    EXPECT_TRUE(fixture::file_matches_pattern(target.path() / "a.bin", kSize));
    EXPECT_EQ((*getter)->port_in_use(), port);
    // The sockets move a moment later.
    const auto moved = [&] { return (*getter)->port() != port && (*getter)->port() != 0; };
    for (int i = 0; i < 500 && !moved(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(moved()) << (*getter)->port();
    (*getter)->stop();
    ::close(held);
  }
}

}  // namespace
}  // namespace torrent

namespace torrent {
namespace {

// A session with the program's own settings (TorrentSession::open, no test tuning) on loopback.
std::unique_ptr<TorrentSession> program_session(const std::filesystem::path& home) {
  SessionConfig config;
  config.home = home;
  config.dht = false;
  config.local_discovery = false;
  config.port_mapping = false;
  config.bind_address = "127.0.0.1";
  auto session = TorrentSession::open(config);
  return session ? std::move(*session) : nullptr;
}

// Milliseconds until the torrent has received `bytes` more; none when that took over `limit`.
std::optional<std::int64_t> flowing(TorrentSession& session, const std::string& hash, std::uint64_t bytes,
                                    std::chrono::milliseconds limit) {
  const auto start = std::chrono::steady_clock::now();
  std::optional<std::uint64_t> base;
  while (std::chrono::steady_clock::now() - start < limit) {
    const auto status = session.status(hash);
    if (status && status->phase == TorrentPhase::Downloading) {
      if (!base) base = status->received;
      if (status->received >= *base + bytes) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
      }
    }
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

// Paused and resumed, a torrent calls the peers it was exchanging data with again at once: the
// one it had called and the one that had called it (neither calls back, as the program's sessions
// wait a minute before they call a peer again). It waited that minute, or for ever for a peer that
// had called in.
TEST(TorrentSession, AResumedTorrentCallsItsPeersAgainAtOnce) {
  const torrent_test::Folder seed_home, seed_data;
  const auto created = torrent_test::pattern_torrent(seed_data.path() / "big.bin", 8 * 1024 * 1024);
  ASSERT_TRUE(created);
  const auto seeder = program_session(seed_home.path());
  ASSERT_TRUE(seeder);
  ASSERT_TRUE(seeder->add(created->bytes, {.folder = seed_data.path()}));
  ASSERT_EQ(wait_for_finish(*seeder, created->info_hash).phase, TorrentPhase::Finished);
  // Slow, so that the download lasts past the resume.
  ASSERT_TRUE(seeder->set_limits(created->info_hash, false, 0, true, 256 * 1024));
  const std::string seeder_address = "127.0.0.1:" + std::to_string(seeder->port());
  for (const bool called_in : {true, false}) {
    SCOPED_TRACE(called_in ? "the seeder called in" : "the seeder was called");
    const torrent_test::Folder get_home, target;
    const auto getter = program_session(get_home.path());
    ASSERT_TRUE(getter);
    AddOptions options{.folder = target.path()};
    if (!called_in) options.peers = {seeder_address};
    ASSERT_TRUE(getter->add(created->bytes, options));
    if (called_in) {
      ASSERT_TRUE(seeder->connect_peers(created->info_hash, {"127.0.0.1:" + std::to_string(getter->port())}));
    }
    ASSERT_TRUE(flowing(*getter, created->info_hash, 100'000, 30s));
    ASSERT_TRUE(getter->pause(created->info_hash));
    const auto paused_by = std::chrono::steady_clock::now() + 10s;
    while (getter->status(created->info_hash)->phase != TorrentPhase::Paused && std::chrono::steady_clock::now() < paused_by) {
      std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(getter->status(created->info_hash)->phase, TorrentPhase::Paused);
    // Until the seeder has let the connection go.
    const auto gone_by = std::chrono::steady_clock::now() + 10s;
    while (!seeder->peer_list(created->info_hash).empty() && std::chrono::steady_clock::now() < gone_by) {
      std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(getter->resume(created->info_hash));
    const auto again = flowing(*getter, created->info_hash, 100'000, 20s);
    EXPECT_TRUE(again) << "no data came in the 20 s after the resume";
    if (again) EXPECT_LT(*again, 15'000);
    ASSERT_TRUE(getter->forget(created->info_hash, true));
  }
}

}  // namespace
}  // namespace torrent

namespace torrent {
namespace {

// A peer that only ever called in (no tracker, link or list names it) is kept with the torrent:
// started again, the session calls it at once. It was forgotten with the session, and the torrent
// found no one.
TEST(TorrentSession, ARestartedTorrentCallsThePeersItKnewAlsoThoseThatOnlyCalledIn) {
  const torrent_test::Folder seed_home, seed_data, get_home, target;
  const auto created = torrent_test::pattern_torrent(seed_data.path() / "big.bin", 8 * 1024 * 1024);
  ASSERT_TRUE(created);
  const auto seeder = program_session(seed_home.path());
  ASSERT_TRUE(seeder);
  ASSERT_TRUE(seeder->add(created->bytes, {.folder = seed_data.path()}));
  ASSERT_EQ(wait_for_finish(*seeder, created->info_hash).phase, TorrentPhase::Finished);
  // Slow, so that the download lasts past the restart.
  ASSERT_TRUE(seeder->set_limits(created->info_hash, false, 0, true, 256 * 1024));
  const std::string seeder_address = "127.0.0.1:" + std::to_string(seeder->port());
  {
    const auto getter = program_session(get_home.path());
    ASSERT_TRUE(getter);
    ASSERT_TRUE(getter->add(created->bytes, {.folder = target.path()}));
    ASSERT_TRUE(seeder->connect_peers(created->info_hash, {"127.0.0.1:" + std::to_string(getter->port())}));
    ASSERT_TRUE(flowing(*getter, created->info_hash, 100'000, 30s));
    getter->stop();
  }
  const auto entries = read_session_entries(get_home.path() / "session");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].peers, std::vector<std::string>{seeder_address});
  // Until the seeder has let the connection go: it never calls again, it knows only the old port.
  const auto gone_by = std::chrono::steady_clock::now() + 10s;
  while (!seeder->peer_list(created->info_hash).empty() && std::chrono::steady_clock::now() < gone_by) {
    std::this_thread::sleep_for(50ms);
  }
  const auto again = program_session(get_home.path());
  ASSERT_TRUE(again);
  ASSERT_TRUE(again->has_torrent(created->info_hash));
  const auto flow = flowing(*again, created->info_hash, 100'000, 20s);
  EXPECT_TRUE(flow) << "no data came in the 20 s after the restart";
  again->stop();
}

}  // namespace
}  // namespace torrent

namespace torrent {
namespace {

// The blocks a torrent has of pieces it has begun stay across a restart: started again, it counts
// them before any more data comes, and the file still comes whole. Only whole pieces were kept,
// and what a begun piece had was fetched again.
TEST(TorrentSession, ARestartKeepsTheBlocksOfPiecesBegun) {
  const torrent_test::Folder seed_home, seed_data, get_home, target;
  constexpr std::uint64_t kSize = 8 * 1024 * 1024;  // 4 pieces of 2 MiB
  const auto created = torrent_test::pattern_torrent(seed_data.path() / "big.bin", kSize);
  ASSERT_TRUE(created);
  const auto& hash = created->info_hash;
  auto seeder = open_lab_session(loopback(seed_home.path()), {});
  ASSERT_TRUE(seeder);
  ASSERT_TRUE((*seeder)->add(created->bytes, {.folder = seed_data.path()}));
  ASSERT_EQ(wait_for_finish(**seeder, hash).phase, TorrentPhase::Finished);
  ASSERT_TRUE((*seeder)->set_limits(hash, false, 0, true, 256 * 1024));
  const LabSwitches lab{.peers = {"127.0.0.1:" + std::to_string((*seeder)->port())}};
  // The bytes present beyond whole pieces.
  const auto begun = [&](TorrentSession& session) -> std::uint64_t {
    const auto status = session.status(hash);
    if (!status) return 0;
    const auto pieces = session.piece_map(hash);
    const auto whole = static_cast<std::uint64_t>(std::count(pieces.begin(), pieces.end(), true)) * kCreatePieceLength;
    return status->downloaded > whole ? status->downloaded - whole : 0;
  };
  std::uint64_t before = 0;
  {
    auto getter = open_lab_session(loopback(get_home.path()), lab);
    ASSERT_TRUE(getter);
    ASSERT_TRUE((*getter)->add(created->bytes, {.folder = target.path()}));
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (begun(**getter) < 512 * 1024 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    // Nothing more comes: what the restart finds is what was there.
    ASSERT_TRUE((*seeder)->pause(hash));
    ASSERT_TRUE((*getter)->pause(hash));
    before = (*getter)->status(hash)->downloaded;
    ASSERT_GE(begun(**getter), 512u * 1024) << "no piece was begun";
    (*getter)->stop();
  }
  auto again = open_lab_session(loopback(get_home.path()), lab);
  ASSERT_TRUE(again);
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while ((*again)->status(hash)->phase == TorrentPhase::Checking && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ((*again)->status(hash)->downloaded, before);
  ASSERT_TRUE((*seeder)->resume(hash));
  ASSERT_TRUE((*seeder)->set_limits(hash, false, 0, false, 0));
  ASSERT_TRUE((*again)->resume(hash));
  ASSERT_EQ(wait_for_finish(**again, hash).phase, TorrentPhase::Finished);
  EXPECT_TRUE(fixture::file_matches_pattern(target.path() / "big.bin", kSize));
  (*again)->stop();
}

}  // namespace
}  // namespace torrent
