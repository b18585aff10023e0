// The add-torrent window of the real program on a private X server, driven through the test
// driver, against an aria2c seeder on loopback. A magnet link: the peer search counts the seeder
// while its file list is held back, Stop ends the search, Look up again lists the torrent with
// folders first and sizes, and only the ticked files are downloaded byte for byte. A .torrent file:
// the same for its ticked files, and trackers added to the running torrent through its row's menu
// show in its progress window; the torrent settings then turn sharing on. A .torrent file whose
// files already lie in the Torrents folder: "Files already there" goes back on No and adds on Yes.
// Screenshots in English, Arabic and Japanese, light and dark.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "texts/ui_language.h"
#include "testing/framed.h"
#include "testing/child_process.h"
#include "testing/hand.h"
#include "testing/list_file.h"
#include "testing/openbox.h"
#include "testing/pattern.h"
#include "testing/ui_driver.h"
#include "torrent/torrent_create.h"
#include "torrent/trackers.h"
#include "testing/program_test.h"
#include "testing/program_window.h"
#include "testing/window_test.h"
#include "ui/tests/accessibility_bus.h"
#include "ui/tests/x_window_test.h"

namespace {

using namespace fixture::program_names;

constexpr std::string_view kMainTitle = fixture::kMainTitle;
constexpr const char* kAddTitle = "Add torrent";
constexpr const char* kExistingTitle = "Files already there";
// Every file fills whole 2 MiB pieces, so an unticked file shares no piece with a ticked one.
constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kTwo = 2 * kMiB, kNotes = 2 * kMiB, kOne = 4 * kMiB;

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// A relay on loopback in front of the seeder, for the magnet link's peer. While it holds, it
// refuses connections that do not open with the plain BitTorrent handshake (the program then
// tries again without encryption) and passes on only the seeder's handshake: the program is
// connected to the seeder but gets no file list. Once released it passes everything on.
class HeldRelay {
 public:
  explicit HeldRelay(std::uint16_t seeder) : seeder_(seeder) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at = loopback(0);
    socklen_t size = sizeof at;
    bound_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && ::listen(listener_, 8) == 0 &&
             ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) == 0;
    port_ = ntohs(at.sin_port);
    if (bound_) accepting_ = std::thread([this] { accept_all(); });
  }
  ~HeldRelay() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    if (accepting_.joinable()) accepting_.join();
    const std::lock_guard lock(mutex_);
    for (auto& t : pairs_) t.join();
  }
  [[nodiscard]] bool bound() const { return bound_; }
  [[nodiscard]] std::uint16_t port() const { return port_; }
  void release() { held_ = false; }

 private:
  static sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return at;
  }
  void accept_all() {
    for (;;) {
      const int c = ::accept(listener_, nullptr, nullptr);
      if (c < 0) return;
      const std::lock_guard lock(mutex_);
      pairs_.emplace_back([this, c] { pass(c); });
    }
  }
  static bool send_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
      const auto n = ::send(fd, data, size, MSG_NOSIGNAL);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }
  // One connection of the program, carried to the seeder until either side leaves.
  void pass(int program) {
    const int seeder = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at = loopback(seeder_);
    if (::connect(seeder, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
      ::close(seeder);
      ::close(program);
      return;
    }
    std::string held;            // the seeder's bytes not passed on yet
    std::size_t passed = 0;      // the seeder's bytes passed on while holding
    bool first = true;
    char buffer[16384];
    while (!stopping_) {
      pollfd fds[2] = {{program, POLLIN, 0}, {seeder, POLLIN, 0}};
      if (::poll(fds, 2, 50) < 0) break;
      if (fds[0].revents != 0) {
        const auto n = ::recv(program, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        if (first && held_ && buffer[0] != '\x13') break;
        first = false;
        if (!send_all(seeder, buffer, static_cast<std::size_t>(n))) break;
      }
      if (fds[1].revents != 0) {
        const auto n = ::recv(seeder, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        held.append(buffer, static_cast<std::size_t>(n));
      }
      // The handshake is 68 bytes; past it nothing goes through while holding.
      const std::size_t may = held_ ? std::min(held.size(), passed < 68 ? 68 - passed : 0) : held.size();
      if (may > 0) {
        if (!send_all(program, held.data(), may)) break;
        held.erase(0, may);
        if (held_) passed += may;
      }
    }
    ::close(seeder);
    ::close(program);
  }

  std::uint16_t seeder_;
  int listener_ = -1;
  bool bound_ = false;
  std::uint16_t port_ = 0;
  std::atomic<bool> held_{true}, stopping_{false};
  std::mutex mutex_;
  std::thread accepting_;
  std::vector<std::thread> pairs_;
};

// A tracker on loopback for the seeder only (the program contacts no tracker on this computer):
// it answers every announce, with no peers until opened and then with the program's own port, so
// the seeder connects to the program.
class StandInTracker {
 public:
  explicit StandInTracker(std::uint16_t program) : program_(program) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    bound_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && ::listen(listener_, 8) == 0 &&
             ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) == 0;
    port_ = ntohs(at.sin_port);
    if (bound_) thread_ = std::thread([this] { serve(); });
  }
  ~StandInTracker() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    if (thread_.joinable()) thread_.join();
  }
  [[nodiscard]] bool bound() const { return bound_; }
  [[nodiscard]] std::string announce_url() const { return fmt::format("http://127.0.0.1:{}/announce", port_); }
  [[nodiscard]] std::uint64_t announces() const { return announces_; }
  void open() { open_ = true; }

 private:
  void serve() {
    for (;;) {
      const int c = ::accept(listener_, nullptr, nullptr);
      if (c < 0) return;
      // A request that never ends keeps no one waiting.
      const timeval patience{2, 0};
      ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const auto n = ::recv(c, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      std::string peers;
      if (open_) {
        const std::uint32_t address = htonl(INADDR_LOOPBACK);
        const std::uint16_t port = htons(program_);
        peers.append(reinterpret_cast<const char*>(&address), 4);
        peers.append(reinterpret_cast<const char*>(&port), 2);
      }
      const std::string body = fmt::format("d8:intervali1e12:min intervali1e5:peers{}:{}e", peers.size(), peers);
      const std::string answer =
          fmt::format("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: {}\r\n\r\n{}", body.size(), body);
      (void)::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
      ::close(c);
      ++announces_;
    }
  }
  std::uint16_t program_;
  int listener_ = -1;
  bool bound_ = false;
  std::uint16_t port_ = 0;
  std::atomic<bool> open_{false};
  std::atomic<std::uint64_t> announces_{0};
  std::thread thread_;
};

class AddTorrentProgram : public fixture::ProgramTest {
 protected:
  AddTorrentProgram() : ProgramTest("add-torrent-program", ZD_PROGRAM) {}

  void SetUp() override {
    ProgramTest::SetUp();
    if (IsSkipped()) return;
    seed_ = dir_ / "seed";
    write_content(seed_);
    auto made = torrent::create_torrent(seed_ / "Set");
    ASSERT_TRUE(made) << made.error().message;
    hash_ = made->info_hash;
    torrent_file_ = dir_ / "Set.torrent";
    fixture::write_text_file(torrent_file_, made->bytes);
  }
  void TearDown() override {
    stop();
    if (seeder_ > 0) fixture::stop_child(seeder_, 5s);
    ProgramTest::TearDown();
  }

  static void write_content(const fs::path& under) {
    fs::create_directories(under / "Set" / "inner");
    fixture::write_pattern_file(under / "Set" / "inner" / "two.bin", kTwo);
    fixture::write_pattern_file(under / "Set" / "notes.txt", kNotes);
    fixture::write_pattern_file(under / "Set" / "one.bin", kOne);
  }

  // The program with an empty list; the torrent session looks for peers only where it is told.
  // `env`: more NAME=value variables for the program.
  void open(Json settings = Json::object(), const Json& items = Json::array(), std::vector<std::string> env = {}) {
    settings["torrent_dht"] = false;
    settings["torrent_lsd"] = false;
    settings["torrent_upnp"] = false;
    settings["torrent_port"] = program_port_;
    if (!settings.contains("show_start_dialog")) settings["show_start_dialog"] = true;
    write_list(settings, items);
    ASSERT_TRUE(start(std::move(env)));
  }
  // A second start of the program hands `what` (a magnet link or a .torrent file) to the first.
  void hand_over(const std::string& what) { program_.start_again({what}); }

  // aria2c sharing the given torrents from the seed folder; it asks their trackers every second.
  // A port another process took between its choice and aria2c's bind is chosen again.
  void start_seeder(const std::vector<fs::path>& torrents) {
    const auto aria2 = fixture::find_program("", "aria2c");
    ASSERT_TRUE(aria2);
    const auto log = dir_ / "aria2.log";
    for (int attempt = 0;; ++attempt) {
      std::vector<std::string> c{aria2->string(), "-V", "--seed-ratio=0.0", "--enable-dht=false", "--enable-dht6=false",
                                 "--bt-enable-lpd=false", "--enable-peer-exchange=false", "--bt-tracker-interval=1",
                                 "--listen-port=" + std::to_string(port_), "--dir=" + seed_.string(), "--summary-interval=0"};
      for (const auto& t : torrents) c.push_back(t.string());
      seeder_ = fixture::spawn_child(c, log, "");
      const fixture::ChildStart start = fixture::wait_until_listening(seeder_, port_, log, "aria2c");
      if (start == fixture::ChildStart::kReady) return;
      ASSERT_LT(attempt, 5) << fixture::read_text_file(log);
      port_ = fixture::free_loopback_port();
    }
  }

  std::optional<UiNode> node(const UiWindow& w, NodeRole role, const std::string& name,
                             const std::function<bool(const UiNode&)>& holds = {}) {
    return driver().wait_for_node(w, role, name, holds);
  }
  std::optional<UiNode> text_node(const UiWindow& w, const std::function<bool(const std::string&)>& holds,
                                  std::chrono::milliseconds limit = 60s) {
    std::optional<UiNode> found;
    wait_until(
        [&] {
          for (const auto& n : driver().nodes(w))
            if ((n.role == NodeRole::text || n.role == NodeRole::tree_row) && holds(n.name)) found = n;
          return found.has_value();
        },
        limit);
    return found;
  }
  // The tree's rows as shown, top to bottom: their names, from the "name, size" rows.
  std::vector<std::string> tree_rows(const UiWindow& w) {
    std::vector<std::string> out;
    for (const auto& n : driver().nodes(w)) {
      const auto comma = n.name.find(", ");
      const bool other = n.name.starts_with("Selected: ") || n.name.starts_with("Files go to: ") || contains(n.name, "  (");
      if (n.role == NodeRole::tree_row && comma != std::string::npos && comma > 0 && !other)
        out.push_back(n.name.substr(0, comma));
    }
    return out;
  }

  std::string magnet(std::uint16_t peer) const {
    return "magnet:?xt=urn:btih:" + hash_ + "&dn=Set&x.pe=127.0.0.1:" + std::to_string(peer);
  }
  std::string magnet() const { return magnet(port_); }

  fs::path seed_, torrent_file_;
  std::string hash_;
  std::uint16_t port_ = fixture::free_loopback_port();
  // The program's port is held until the program binds it: taken meanwhile by another process
  // (a server of a test beside this one), the session can't listen on it and its downloads from
  // the seeder stay at nothing.
  fixture::HeldPort program_port_held_;
  std::uint16_t program_port_ = program_port_held_.port();
  pid_t seeder_ = -1;
};

// One start of the program against an aria2c seeder. A magnet link through a relay that holds the
// seeder's file list: the peer search counts the seeder, Stop ends it, Look up again lists the
// torrent with folders first, and only the ticked files arrive. A .torrent file whose files the
// seeder offers once the test lets it find the program: trackers added to the running torrent show
// in its Trackers tab, and again only the ticked files arrive. Then sharing is turned on.
TEST_F(AddTorrentProgram, AMagnetLinkAndATorrentFileDownloadOnlyTheTickedFilesFromASeeder) {
  if (!fixture::find_program("", "aria2c")) GTEST_SKIP() << "aria2c is not installed";
  // The second torrent, named in a tracker only the seeder contacts.
  StandInTracker tracker(program_port_);
  ASSERT_TRUE(tracker.bound());
  fs::create_directories(seed_ / "Pack" / "docs");
  fixture::write_pattern_file(seed_ / "Pack" / "docs" / "read.txt", kTwo);
  fixture::write_pattern_file(seed_ / "Pack" / "keep.bin", kTwo);
  fixture::write_pattern_file(seed_ / "Pack" / "skip.bin", kOne);
  auto pack = torrent::create_torrent(seed_ / "Pack");
  ASSERT_TRUE(pack) << pack.error().message;
  const auto announced = trackers::add_trackers(pack->bytes, {tracker.announce_url()});
  ASSERT_TRUE(announced);
  const fs::path pack_file = dir_ / "Pack.torrent";
  fixture::write_text_file(pack_file, *announced);
  start_seeder({torrent_file_, pack_file});
  HeldRelay relay(port_);
  ASSERT_TRUE(relay.bound());
  open();

  // The search while the seeder's file list is held back.
  hand_over(magnet(relay.port()));
  auto w = driver().wait_for_window(kAddTitle);
  ASSERT_TRUE(w) << log();
  EXPECT_TRUE(text_node(*w, [](const std::string& t) { return t == "Connected to 1 peer, getting the file list..."; }))
      << [&] {
           std::string seen;
           for (const auto& n : driver().nodes(*w)) seen += " [" + n.name + "]";
           return seen;
         }() << log();
  EXPECT_TRUE(text_node(*w, [](const std::string& t) { return t == "No trackers   \u00b7   DHT off"; }));
  EXPECT_TRUE(node(*w, NodeRole::edit, "Torrent", [](const UiNode& n) { return !n.enabled; }));
  EXPECT_TRUE(node(*w, NodeRole::button, "Download Now", [](const UiNode& n) { return !n.enabled; }));
  ASSERT_TRUE(press(*w, NodeRole::button, "Stop"));
  EXPECT_TRUE(text_node(*w, [](const std::string& t) { return t == "Paste a magnet link or choose a .torrent file, then Look up."; }));
  relay.release();
  ASSERT_TRUE(press(*w, NodeRole::button, "Look up"));

  // Folders first, then files by name, each with its size.
  std::vector<std::string> rows;
  const std::vector<std::string> want{"Set", "inner", "two.bin", "notes.txt", "one.bin"};
  EXPECT_TRUE(wait_until([&] { return (rows = tree_rows(*w)) == want; }, 120s)) << ::testing::PrintToString(rows) << log();
  EXPECT_TRUE(text_node(*w, [](const std::string& t) { return t.starts_with("one.bin, ") && contains(t, "4") && contains(t, "MB"); }));

  // One file unticked; the torrent goes to a folder of our own.
  ASSERT_TRUE(press(*w, NodeRole::check_box, "one.bin"));
  EXPECT_TRUE(node(*w, NodeRole::check_box, "Set", [](const UiNode& n) { return !n.checked.value_or(true); }))
      << "a partly chosen folder is not ticked";
  const fs::path target = home_ / "Downloads" / "chosen";
  fs::create_directories(target);
  const auto choose_folder = [&](const fs::path& folder) {
    const auto save = node(*w, NodeRole::edit, "Save to");
    ASSERT_TRUE(save);
    ASSERT_TRUE(driver().set_value(*w, *save, folder.string()));
    EXPECT_TRUE(node(*w, NodeRole::edit, "Save to", [&](const UiNode& n) { return n.value == folder.string(); }));
  };
  choose_folder(target);
  ASSERT_TRUE(press(*w, NodeRole::button, "Download Now"));
  EXPECT_TRUE(gone(kAddTitle));

  const auto status_of = [](const Json& l, const std::string& name) {
    for (const Json& i : l["items"])
      if (i.value("file_name", "") == name) return i.value("status", "");
    return std::string();
  };
  Json list = saved_list_when([&](const Json& l) { return status_of(l, "Set") == "Complete"; }, 120s);
  ASSERT_EQ(list["items"].size(), 1u) << list.dump() << log();
  EXPECT_EQ(list["items"][0]["status"], "Complete") << list.dump() << "\n" << log();
  EXPECT_EQ(list["items"][0]["torrent"]["hash"], hash_);
  EXPECT_TRUE(fixture::file_matches_pattern(target / "Set" / "inner" / "two.bin", kTwo));
  EXPECT_TRUE(fixture::file_matches_pattern(target / "Set" / "notes.txt", kNotes));
  EXPECT_FALSE(fs::exists(target / "Set" / "one.bin"));

  // The .torrent file: its tree, one file unticked, started while no peer knows of the program.
  hand_over(pack_file.string());
  w = driver().wait_for_window(kAddTitle);
  ASSERT_TRUE(w) << log();
  EXPECT_TRUE(wait_until([&] { return (rows = tree_rows(*w)) == std::vector<std::string>{"Pack", "docs", "read.txt", "keep.bin", "skip.bin"}; }, 60s))
      << ::testing::PrintToString(rows) << log();
  ASSERT_TRUE(press(*w, NodeRole::check_box, "skip.bin"));
  EXPECT_TRUE(text_node(*w, [](const std::string& t) { return t.starts_with("Selected: 2 files, "); }));
  const fs::path second = home_ / "Downloads" / "second";
  fs::create_directories(second);
  choose_folder(second);
  ASSERT_TRUE(press(*w, NodeRole::button, "Download Now"));
  EXPECT_TRUE(gone(kAddTitle));
  list = saved_list_when([&](const Json& l) { return status_of(l, "Pack") == "Downloading"; }, 120s);
  ASSERT_EQ(status_of(list, "Pack"), "Downloading") << list.dump() << log();

  // Trackers added through the row's menu go into the running torrent: its Trackers tab lists
  // them, and not the tracker on this computer the file named.
  const auto main = driver().wait_for_window(kMainTitle);
  ASSERT_TRUE(main);
  const auto row = node(*main, NodeRole::list_option, "Pack");
  ASSERT_TRUE(row) << log();
  ASSERT_TRUE(driver().act(*main, *row, widgets::NodeAction::context_menu));
  const auto row_menu = driver().wait_for_window("zarodownload menu 0");
  ASSERT_TRUE(row_menu);
  const auto torrent_item = node(*row_menu, NodeRole::menu_item, "Torrent");
  ASSERT_TRUE(torrent_item);
  ASSERT_TRUE(driver().act(*row_menu, *torrent_item, widgets::NodeAction::expand));
  const auto sub = driver().wait_for_window("zarodownload menu 1");
  ASSERT_TRUE(sub);
  ASSERT_TRUE(press(*sub, NodeRole::menu_item, "Add trackers..."));
  const auto add = driver().wait_for_window("Add trackers");
  ASSERT_TRUE(add) << log();
  std::optional<UiNode> box;
  ASSERT_TRUE(wait_until([&] {
    for (const UiNode& n : driver().nodes(*add))
      if (n.role == NodeRole::edit) box = n;
    return box.has_value();
  }, 20s));
  const std::vector<std::string> added{"http://192.0.2.1:6969/announce", "udp://198.51.100.7:1337/announce"};
  ASSERT_TRUE(driver().set_value(*add, *box, added[0] + "\n" + added[1] + "\n"));
  ASSERT_TRUE(press(*add, NodeRole::button, "OK"));
  EXPECT_TRUE(gone("Add trackers"));
  ASSERT_TRUE(press(*main, NodeRole::list_option, "Pack"));
  ASSERT_TRUE(node(*main, NodeRole::list_option, "Pack", [](const UiNode& n) { return n.selected == true; }));
  ASSERT_TRUE(driver().send_key(*main, "Return"));
  std::optional<UiWindow> progress;
  ASSERT_TRUE(wait_until([&] {
    for (const UiWindow& o : driver().windows())
      if (contains(o.title, "Pack") && contains(o.title, "%") && o.frames > 1) progress = o;
    return progress.has_value();
  }, 60s)) << log();
  ASSERT_TRUE(press(*progress, NodeRole::tab, "Trackers"));
  for (const std::string& t : added)
    EXPECT_TRUE(text_node(*progress, [&](const std::string& n) { return n == t; })) << t;
  // The stand-in tracker on this computer is never contacted: the tab names it only as left out.
  EXPECT_TRUE(text_node(*progress, [&](const std::string& n) { return contains(n, "127.0.0.1"); }));
  for (const UiNode& n : driver().nodes(*progress))
    if (contains(n.name, "127.0.0.1")) EXPECT_TRUE(n.name.starts_with("Left out the tracker ")) << n.name;
  // The kept copies of its .torrent file name them too, for the next start (the session's copy is
  // written again a moment after the trackers are added).
  const auto kept_copies = [&] {
    std::vector<fs::path> out;
    std::error_code walk;
    for (fs::recursive_directory_iterator f(dir_ / "torrents", walk), end; !walk && f != end; f.increment(walk))
      if (f->path().filename() == pack->info_hash + ".torrent") out.push_back(f->path());
    return out;
  };
  const auto names_all = [&](const fs::path& copy) {
    const auto named = trackers::torrent_trackers(fixture::read_text_file(copy));
    return std::ranges::all_of(added, [&](const std::string& t) { return std::ranges::find(named, t) != named.end(); });
  };
  (void)wait_until([&] {
    const auto copies = kept_copies();
    return !copies.empty() && std::ranges::all_of(copies, names_all);
  }, 30s);
  const std::vector<fs::path> kept = kept_copies();
  for (const fs::path& copy : kept) {
    const auto named = trackers::torrent_trackers(fixture::read_text_file(copy));
    for (const std::string& t : added) EXPECT_NE(std::ranges::find(named, t), named.end()) << copy << " lacks " << t;
  }
  EXPECT_GT(kept.size(), 0u);

  // Now the seeder learns of the program and sends the chosen files.
  tracker.open();
  list = saved_list_when([&](const Json& l) { return status_of(l, "Pack") == "Complete"; }, 120s);
  EXPECT_EQ(status_of(list, "Pack"), "Complete") << list.dump() << "\n" << log();
  EXPECT_TRUE(fixture::file_matches_pattern(second / "Pack" / "docs" / "read.txt", kTwo));
  EXPECT_TRUE(fixture::file_matches_pattern(second / "Pack" / "keep.bin", kTwo));
  EXPECT_FALSE(fs::exists(second / "Pack" / "skip.bin"));
  EXPECT_GT(tracker.announces(), 0u);

  // The torrent settings turn sharing on: the finished torrents go back into the session and
  // share their chosen files (their shared time grows), the unticked files still never fetched.
  ASSERT_TRUE(press(*main, NodeRole::menubar_item, "Tasks"));
  const auto menu = driver().wait_for_window("zarodownload menu 0");
  ASSERT_TRUE(menu);
  ASSERT_TRUE(press(*menu, NodeRole::menu_item, "Torrent settings..."));
  const auto settings = driver().wait_for_window("Torrent settings");
  ASSERT_TRUE(settings) << log();
  EXPECT_TRUE(node(*settings, NodeRole::check_box, "Find peers through the DHT", [](const UiNode& n) { return !n.checked.value_or(true); }));
  ASSERT_TRUE(press(*settings, NodeRole::check_box, "Keep sharing torrents after they finish"));
  ASSERT_TRUE(node(*settings, NodeRole::check_box, "Keep sharing torrents after they finish",
                   [](const UiNode& n) { return n.checked.value_or(false); }));
  const auto upload = node(*settings, NodeRole::edit, "Upload limit");
  ASSERT_TRUE(upload);
  ASSERT_TRUE(driver().set_value(*settings, *upload, "512"));
  ASSERT_TRUE(node(*settings, NodeRole::edit, "Upload limit", [](const UiNode& n) { return n.value == "512"; }));
  ASSERT_TRUE(press(*settings, NodeRole::button, "OK"));
  EXPECT_TRUE(gone("Torrent settings"));
  const Json shared = saved_list_when([&](const Json& l) {
    if (!l["settings"].value("torrent_keep_sharing", false) || l["items"].size() != 2) return false;
    for (const Json& i : l["items"])
      if (i["torrent"].value("seeded_secs", 0) <= 0) return false;
    return true;
  }, 120s);
  EXPECT_TRUE(shared["settings"].value("torrent_keep_sharing", false)) << shared["settings"].dump();
  EXPECT_EQ(shared["settings"].value("torrent_upload_kb", 0), 512) << shared["settings"].dump();
  ASSERT_EQ(shared["items"].size(), 2u) << shared.dump();
  for (const Json& i : shared["items"]) {
    EXPECT_GT(i["torrent"].value("seeded_secs", 0), 0) << shared.dump() << log();
    EXPECT_EQ(i["status"], "Complete");
  }
  EXPECT_FALSE(fs::exists(target / "Set" / "one.bin"));
  EXPECT_FALSE(fs::exists(second / "Pack" / "skip.bin"));
}

// A magnet look-up whose only peer never sends the file list keeps looking while the window is
// open: the idle torrent session is not stopped under it (it was, a minute after it started). The
// program stops an idle session after 1 s here, and the look-up outlasts that several times over.
TEST_F(AddTorrentProgram, AMagnetLookUpOnASilentPeerOutlastsTheIdleStop) {
  if (!fixture::find_program("", "aria2c")) GTEST_SKIP() << "aria2c is not installed";
  start_seeder({torrent_file_});
  HeldRelay silent(port_);  // it passes on the seeder's handshake and nothing more
  ASSERT_TRUE(silent.bound());
  open(Json::object(), Json::array(), {"VORQ_TEST_TORRENT_IDLE_SECS=1"});
  hand_over(magnet(silent.port()));
  const auto w = driver().wait_for_window(kAddTitle);
  ASSERT_TRUE(w) << log();
  ASSERT_TRUE(text_node(*w, [](const std::string& t) { return t == "Connected to 1 peer, getting the file list..."; }))
      << log();
  const auto since = std::chrono::steady_clock::now();
  // The look-up ends by its error line, or by Stop giving way to Look up, in two readings running.
  int without_stop = 0;
  const bool ended = wait_until(
      [&] {
        const auto nodes = driver().nodes(*w);
        const bool error = std::ranges::any_of(nodes, [](const UiNode& n) { return contains(n.name, "file list in time"); });
        const bool stop = std::ranges::any_of(nodes, [](const UiNode& n) { return n.role == NodeRole::button && n.name == "Stop"; });
        without_stop = stop ? 0 : without_stop + 1;
        return error || without_stop >= 2;
      },
      5s);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - since).count();
  EXPECT_FALSE(ended) << "the look-up ended after " << seconds << " s\n" << log();
  EXPECT_TRUE(node(*w, NodeRole::button, "Stop")) << "the look-up still runs";
  EXPECT_TRUE(text_node(*w, [](const std::string& t) { return t == "Connected to 1 peer, getting the file list..."; }, 1s));
  ASSERT_TRUE(press(*w, NodeRole::button, "Cancel"));
  EXPECT_TRUE(gone(kAddTitle));
}

TEST_F(AddTorrentProgram, FilesAlreadyThereAskBeforeTheTorrentIsAdded) {
  open();
  write_content(home_ / "Downloads" / "Torrents");
  hand_over(torrent_file_.string());
  const auto w = driver().wait_for_window(kAddTitle);
  ASSERT_TRUE(w) << log();
  std::vector<std::string> rows;
  EXPECT_TRUE(wait_until([&] { return (rows = tree_rows(*w)) == std::vector<std::string>{"Set", "inner", "two.bin", "notes.txt", "one.bin"}; }, 60s))
      << ::testing::PrintToString(rows) << log();
  EXPECT_TRUE(node(*w, NodeRole::edit, "Save to", [&](const UiNode& n) { return n.value == (home_ / "Downloads" / "Torrents").string(); }))
      << "the Torrents folder once the torrent is read";
  EXPECT_TRUE(text_node(*w, [](const std::string& t) { return t.starts_with("Selected: 3 files, "); }));

  // No goes back to the window; Yes adds the torrent over the files, which are kept.
  ASSERT_TRUE(press(*w, NodeRole::button, "Later"));
  auto ask = driver().wait_for_window(kExistingTitle);
  ASSERT_TRUE(ask) << log();
  // The path starts at 31 points, right of its file's icon; the buttons end at 449.
  const auto path =
      text_node(*ask, [&](const std::string& t) { return t.starts_with((home_ / "Downloads" / "Torrents" / "Set").string()); });
  const auto no = node(*ask, NodeRole::button, "No");
  ASSERT_TRUE(path && no);
  const float point = (no->rect.x + no->rect.width) / 449;
  EXPECT_NEAR(path->rect.x, 31 * point, 1.5f) << "one point is " << point << " pixels";
  ASSERT_TRUE(press(*ask, NodeRole::button, "No"));
  EXPECT_TRUE(gone(kExistingTitle));
  EXPECT_TRUE(node(*w, NodeRole::button, "Later"));
  EXPECT_EQ(saved_list_when([](const Json&) { return true; }, 1s)["items"].size(), 0u);
  ASSERT_TRUE(press(*w, NodeRole::button, "Download Now"));
  ask = driver().wait_for_window(kExistingTitle);
  ASSERT_TRUE(ask);
  ASSERT_TRUE(press(*ask, NodeRole::button, "Yes"));
  EXPECT_TRUE(gone(kExistingTitle));
  EXPECT_TRUE(gone(kAddTitle));
  const Json list = saved_list_when([](const Json& l) { return l["items"].size() == 1 && l["items"][0].value("status", "") == "Complete"; }, 120s);
  ASSERT_EQ(list["items"].size(), 1u) << list.dump() << log();
  EXPECT_EQ(list["items"][0]["status"], "Complete") << list.dump() << log();
  EXPECT_TRUE(fixture::file_matches_pattern(home_ / "Downloads" / "Torrents" / "Set" / "one.bin", kOne));
}

// A torrent the list holds, whole and no longer shared, is refused as soon as the window has read
// it, before anything was chosen: the message, no files, nothing to accept.
TEST_F(AddTorrentProgram, ATorrentTheListHoldsIsRefusedWhenItIsRead) {
  const fs::path folder = home_ / "Downloads" / "Torrents";
  const std::int64_t size = kOne + kTwo + kNotes;
  Json item = fixture::stored_download(
      {.id = 1, .url = magnet(), .dest = folder / "Set", .size = size, .downloaded = size, .status = "Complete"});
  item["file_name"] = "Set";
  item["torrent"] = Json{{"hash", hash_}, {"folder", folder.string()}};
  open(Json{{"torrent_keep_sharing", false}}, Json::array({item}));
  hand_over(torrent_file_.string());
  const auto w = driver().wait_for_window(kAddTitle);
  ASSERT_TRUE(w) << log();
  EXPECT_TRUE(text_node(*w, [](const std::string& t) { return t == "This torrent is already in the download list"; }))
      << ::testing::PrintToString(tree_rows(*w)) << log();
  EXPECT_TRUE(tree_rows(*w).empty());
  EXPECT_TRUE(node(*w, NodeRole::button, "Download Now", [](const UiNode& n) { return !n.enabled; }));
  ASSERT_TRUE(press(*w, NodeRole::button, "Cancel"));
  EXPECT_TRUE(gone(kAddTitle));
  EXPECT_EQ(saved_list_when([](const Json&) { return true; }, 1s)["items"].size(), 1u);
}

// A screen reader over the desktop's accessibility bus: a folder some of whose files are ticked
// is told as partly ticked (AT-SPI's indeterminate), not as unticked; ticked whole again, as
// checked.
TEST_F(AddTorrentProgram, AScreenReaderHearsAPartlyTickedFolderAsPartlyTicked) {
  if (const std::string missing = zdtest::AccessibilityBus::missing(); !missing.empty()) GTEST_SKIP() << missing;
  zdtest::AccessibilityBus bus(dir_);
  ASSERT_TRUE(bus.ok()) << bus.log();
  open();
  hand_over(torrent_file_.string());
  const auto w = driver().wait_for_window(kAddTitle);
  ASSERT_TRUE(w) << log();
  ASSERT_TRUE(wait_until([&] { return tree_rows(*w).size() == 5; }, 60s)) << ::testing::PrintToString(tree_rows(*w));
  const auto told = [&](const char* state, const char* out) {
    return zdtest::AccessibilityBus::run_client(ZD_SOURCE_DIR, {"node", kAddTitle, "check box", "Set", state},
                                                dir_ / out);
  };
  ASSERT_TRUE(press(*w, NodeRole::check_box, "one.bin"));
  const auto [partly_status, partly] = told("indeterminate", "access-partly.txt");
  EXPECT_EQ(partly_status, 0) << partly;
  EXPECT_NE(partly.find("states: "), std::string::npos) << partly;
  EXPECT_EQ(partly.find(" checked"), std::string::npos) << "a partly ticked folder is not told as checked\n" << partly;
  ASSERT_TRUE(press(*w, NodeRole::check_box, "one.bin"));
  const auto [whole_status, whole] = told("checked", "access-whole.txt");
  EXPECT_EQ(whole_status, 0) << whole;
  EXPECT_EQ(whole.find("indeterminate"), std::string::npos) << whole;
  ASSERT_TRUE(press(*w, NodeRole::button, "Cancel"));
  EXPECT_TRUE(gone(kAddTitle));
}

// The question under a person's keys, with a window manager to give it the keyboard focus: No is
// its default and focused, and Enter and Escape answer No (back to the add-torrent window, nothing
// added), so the keyboard never lets the torrent write over the files that are there.
class AddTorrentKeys : public fixture::Framed<AddTorrentProgram> {
 protected:
  // The window of that title once it has the keyboard focus.
  std::optional<UiWindow> active(const char* title) {
    std::optional<UiWindow> found;
    wait_until([&] {
      for (const UiWindow& w : driver().windows())
        if (w.title == title && w.active && w.frames > 2) found = w;
      return found.has_value();
    }, 30s);
    return found;
  }
};

TEST_F(AddTorrentKeys, EnterAndEscapeAnswerNoToFilesAlreadyThere) {
  open();
  write_content(home_ / "Downloads" / "Torrents");
  hand_over(torrent_file_.string());
  const auto w = driver().wait_for_window(kAddTitle);
  ASSERT_TRUE(w) << log();
  ASSERT_TRUE(wait_until([&] { return tree_rows(*w).size() == 5; }, 60s)) << ::testing::PrintToString(tree_rows(*w));
  fixture::Hand hand;
  for (const char* key : {"Return", "Escape"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(press(*w, NodeRole::button, "Download Now"));
    const auto ask = active(kExistingTitle);
    ASSERT_TRUE(ask) << "the question never had the keyboard focus\n" << log();
    const auto no = node(*ask, NodeRole::button, "No", [](const UiNode& n) { return n.focused; });
    ASSERT_TRUE(no) << "the question opened with the focus elsewhere";
    EXPECT_TRUE(no->is_default);
    if (std::string_view(key) == "Return") {
      fs::create_directories(fs::path(ZD_TORRENT_ARTEFACTS));
      EXPECT_TRUE(driver().screenshot(*ask, fs::path(ZD_TORRENT_ARTEFACTS) / "existing-files-focus.png"));
    }
    hand.key(key);
    EXPECT_TRUE(gone(kExistingTitle));
    EXPECT_TRUE(node(*w, NodeRole::button, "Download Now")) << "No goes back to the add-torrent window";
    EXPECT_EQ(saved_list_when([](const Json&) { return true; }, 1s)["items"].size(), 0u) << "nothing was added";
  }
  ASSERT_TRUE(press(*w, NodeRole::button, "Cancel"));
  EXPECT_TRUE(gone(kAddTitle));
  EXPECT_TRUE(fixture::file_matches_pattern(home_ / "Downloads" / "Torrents" / "Set" / "one.bin", kOne));
}

// A handed-over magnet link opens the window reading it, the keyboard in "Save to" (the address
// box is locked); the listing puts the Torrents folder there and takes the keyboard on to the
// files, so keys typed next never edit the folder text it replaced.
TEST_F(AddTorrentKeys, TheListingTakesTheKeyboardOnToTheFiles) {
  if (!fixture::find_program("", "aria2c")) GTEST_SKIP() << "aria2c is not installed";
  start_seeder({torrent_file_});
  open();
  hand_over(magnet());
  const auto w = active(kAddTitle);
  ASSERT_TRUE(w) << log();
  ASSERT_TRUE(wait_until([&] { return tree_rows(*w).size() == 5; }, 60s)) << ::testing::PrintToString(tree_rows(*w)) << log();
  const std::string torrents = (home_ / "Downloads" / "Torrents").string();
  EXPECT_TRUE(node(*w, NodeRole::tree, "Set", [](const UiNode& n) { return n.focused; })) << "the files have the keyboard";
  fixture::Hand hand;
  hand.type("~/elsewhere");
  // Down after the text moves the files' selection: the keys went to the files, in order.
  hand.key("Down");
  EXPECT_TRUE(wait_until([&] {
    for (const UiNode& n : driver().nodes(*w))
      if (n.role == NodeRole::tree_row && n.selected.value_or(false)) return n.position.value_or(0) > 1;
    return false;
  })) << "the keys never reached the files\n" << log();
  EXPECT_EQ(driver().value(*w, NodeRole::edit, "Save to"), torrents) << "the typed keys reached the folder";
  ASSERT_TRUE(press(*w, NodeRole::button, "Cancel"));
  EXPECT_TRUE(gone(kAddTitle));
}

// The window handed its magnet link a second time, while the keyboard is in the main window, comes
// forward with the keyboard: the keys typed next go into it ("Save to", where it opened with the
// keyboard while the link is read), not into the main window. No peer answers: the lookup goes on.
TEST_F(AddTorrentKeys, TheLinkHandedAgainBringsTheWindowForwardWithTheKeyboard) {
  open();
  hand_over(magnet());
  const auto w = active(kAddTitle);
  ASSERT_TRUE(w) << log();
  ASSERT_TRUE(node(*w, NodeRole::edit, "Save to", [](const UiNode& n) { return n.focused; })) << names(*w);
  const auto main = driver().wait_for_window(std::string(kMainTitle));
  ASSERT_TRUE(main);
  // The person goes back to the main window, then the browser hands the same link again.
  run_tool({"/usr/bin/timeout", "30", "/usr/bin/xdotool", "windowactivate", "--sync", std::to_string(main->x11_window)});
  ASSERT_TRUE(active(std::string(kMainTitle).c_str())) << "the main window never had the keyboard";
  hand_over(magnet());
  ASSERT_TRUE(active(kAddTitle)) << "the window handed the link again was left without the keyboard\n" << log();
  fixture::Hand hand;
  hand.type("again");
  const auto folder = [&] { return driver().value(*w, NodeRole::edit, "Save to").value_or(""); };
  EXPECT_TRUE(wait_until([&] { return contains(folder(), "again"); }, 20s)) << "the typed keys never reached the window: " << folder();
  EXPECT_EQ(saved_list_when([](const Json&) { return true; }, 1s)["items"].size(), 0u) << "the second hand-off added it";
  ASSERT_TRUE(press(*w, NodeRole::button, "Cancel"));
  EXPECT_TRUE(gone(kAddTitle));
}

// The folder, inner folder and file names of a look's torrent, in its script.
struct ScriptNames {
  std::string folder, inner, file;
};
ScriptNames names_in(std::string_view language) {
  if (language == "ar") return {"صور العطلة", "اليوم الأول", "ملاحظات.txt"};
  if (language == "ja") return {"休暇の写真", "一日目", "メモ.txt"};
  return {"Holiday photos", "day one", "notes.txt"};
}

// The windows with names in three scripts, light and dark, for a reader to look at.
class AddTorrentLooks : public AddTorrentProgram, public testing::WithParamInterface<fixture::WindowLook> {};

TEST_P(AddTorrentLooks, Screenshots) {
  const fs::path artefacts = fs::path(ZD_TORRENT_ARTEFACTS);
  fs::create_directories(artefacts);
  const fixture::WindowLook& look = GetParam();
  const ScriptNames names = names_in(look.language);
  // A torrent of names in the script, its files already in the Torrents folder.
  const fs::path content = dir_ / "content" / names.folder;
  fs::create_directories(content / names.inner);
  fixture::write_pattern_file(content / names.inner / "IMG_0001.jpg", 300'000);
  fixture::write_pattern_file(content / names.file, 1'000);
  const auto made = torrent::create_torrent(content);
  ASSERT_TRUE(made);
  const fs::path file = dir_ / (look.name() + ".torrent");
  fixture::write_text_file(file, made->bytes);
  fs::create_directories(home_ / "Downloads" / "Torrents" / names.folder);
  fs::copy(content, home_ / "Downloads" / "Torrents" / names.folder,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);

  // The program speaks the language from the catalogues it ships (this process has the samples
  // of the other windows' tests).
  const auto tr = [&](std::string_view english) { return fixture::shipped_translation(look.language, english); };
  const std::string add_title = tr(kAddTitle);
  open(fixture::look_settings(look));
  hand_over(magnet());
  auto w = driver().wait_for_window(add_title);
  ASSERT_TRUE(w) << log();
  ASSERT_TRUE(node(*w, NodeRole::button, tr("Stop")));
  EXPECT_TRUE(screenshot(*w, artefacts / look.file_name("add-torrent-search")));
  ASSERT_TRUE(press(*w, NodeRole::button, tr("Cancel")));
  ASSERT_TRUE(gone(add_title));
  hand_over(file.string());
  w = driver().wait_for_window(add_title);
  ASSERT_TRUE(w);
  ASSERT_TRUE(wait_until([&] { return tree_rows(*w).size() == 4; }, 60s)) << ::testing::PrintToString(tree_rows(*w));
  ASSERT_TRUE(press(*w, NodeRole::check_box, names.file));
  ASSERT_TRUE(node(*w, NodeRole::check_box, names.file, [](const UiNode& n) { return !n.checked.value_or(true); }));
  EXPECT_TRUE(screenshot(*w, artefacts / look.file_name("add-torrent")));
  ASSERT_TRUE(press(*w, NodeRole::button, tr("Download Now")));
  const auto ask = driver().wait_for_window(tr(kExistingTitle));
  ASSERT_TRUE(ask);
  EXPECT_TRUE(screenshot(*ask, artefacts / look.file_name("add-torrent-existing")));
  ASSERT_TRUE(press(*ask, NodeRole::button, tr("No")));
}

INSTANTIATE_TEST_SUITE_P(Looks, AddTorrentLooks, testing::ValuesIn(fixture::looks({"en", "ar", "ja"})),
                         fixture::look_name);

}  // namespace
