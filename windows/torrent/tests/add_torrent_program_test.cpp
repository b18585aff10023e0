// The add-torrent window of the real program on a private X server, driven through the test
// driver. A magnet link naming an aria2c seeder on loopback: the peer search counts the seeder
// while it is down, Look up again lists the torrent once it runs, the tree shows folders first
// with sizes, and the files left ticked are downloaded byte for byte while the unticked one never
// appears; the torrent settings then turn sharing on for it. A .torrent file whose files already
// lie in the Torrents folder: "Files already there" goes back on No and adds on Yes. Screenshots in English, Arabic and Japanese, light and dark.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/child_process.h"
#include "testing/pattern.h"
#include "testing/ui_driver.h"
#include "torrent/torrent_create.h"
#include "ui/tests/x_window_test.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fixture::UiDriver;
using fixture::UiNode;
using fixture::UiWindow;
using widgets::NodeRole;
using Json = nlohmann::json;

constexpr const char* kMainTitle = "Zaro Download 0.5.2";
constexpr const char* kAddTitle = "Add torrent";
constexpr const char* kExistingTitle = "Files already there";
// Every file fills whole 2 MiB pieces, so an unticked file shares no piece with a ticked one.
constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kTwo = 2 * kMiB, kNotes = 2 * kMiB, kOne = 4 * kMiB;

template <class F>
bool wait_until(F done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// A peer on loopback that answers the handshake for the torrent and then sends nothing: the
// listing stays connected to it, waiting for a file list that never comes.
class SilentPeer {
 public:
  SilentPeer(std::uint16_t port, const std::string& hash_hex) {
    for (std::size_t i = 0; i < 20; ++i) hash_.push_back(static_cast<char>(std::stoi(hash_hex.substr(2 * i, 2), nullptr, 16)));
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bound_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && ::listen(listener_, 4) == 0;
    if (bound_) thread_ = std::thread([this] { serve(); });
  }
  ~SilentPeer() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    if (thread_.joinable()) thread_.join();
    for (const int c : connections_) ::close(c);
  }
  [[nodiscard]] bool bound() const { return bound_; }

 private:
  void serve() {
    for (;;) {
      const int c = ::accept(listener_, nullptr, nullptr);
      if (c < 0) return;
      connections_.push_back(c);
      char hello[68];
      std::size_t got = 0;
      while (got < sizeof hello) {
        const auto n = ::recv(c, hello + got, sizeof hello - got, 0);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
      std::string answer("\x13" "BitTorrent protocol", 20);
      answer += std::string(8, '\0') + hash_ + "-ZT0001-silentpeer00";
      (void)::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
    }
  }
  std::string hash_;
  int listener_ = -1;
  bool bound_ = false;
  std::thread thread_;
  std::vector<int> connections_;
};

class AddTorrentProgram : public zdtest::XWindowTest<> {
 protected:
  AddTorrentProgram() : XWindowTest("add-torrent-program", false) {}

  void SetUp() override {
    XWindowTest::SetUp();
    if (IsSkipped()) return;
    home_ = dir_ / "home";
    fs::create_directories(home_ / "Downloads");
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
    XWindowTest::TearDown();
  }

  static void write_content(const fs::path& under) {
    fs::create_directories(under / "Set" / "inner");
    fixture::write_pattern_file(under / "Set" / "inner" / "two.bin", kTwo);
    fixture::write_pattern_file(under / "Set" / "notes.txt", kNotes);
    fixture::write_pattern_file(under / "Set" / "one.bin", kOne);
  }

  std::vector<std::string> command(const std::vector<std::string>& args) {
    std::vector<std::string> c{"/usr/bin/env", "HOME=" + home_.string(), "XDG_CONFIG_HOME=" + (home_ / ".config").string(),
                               "VORQ_TEST_DRIVER=1", ZD_PROGRAM};
    c.insert(c.end(), args.begin(), args.end());
    return c;
  }

  // The program with an empty list; the torrent session looks for peers only where it is told.
  void open(Json settings = Json::object()) {
    settings["language_asked"] = true;
    settings["torrent_dht"] = false;
    settings["torrent_lsd"] = false;
    settings["torrent_upnp"] = false;
    Json list{{"version", 3}, {"next_id", 1}, {"items", Json::array()}, {"settings", settings}};
    fixture::write_text_file(dir_ / "downloads.json", list.dump());
    pid_ = fixture::spawn_child(command({}), dir_ / "program.log", "");
    auto connected = UiDriver::connect(dir_ / "test-driver.sock");
    ASSERT_TRUE(connected) << connected.error() << "\n" << log();
    driver_.emplace(std::move(*connected));
    ASSERT_TRUE(driver_->wait_for_window(kMainTitle)) << log();
  }
  void stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      fixture::stop_child(pid_, 10s);
      pid_ = -1;
    }
    driver_.reset();
  }
  // A second start of the program hands `what` (a magnet link or a .torrent file) to the first.
  void hand_over(const std::string& what) {
    EXPECT_EQ(fixture::run_child(command({what}), dir_ / "second.log", ""), 0) << fixture::read_text_file(dir_ / "second.log");
  }

  void start_seeder() {
    const auto aria2 = fixture::find_program("", "aria2c");
    ASSERT_TRUE(aria2);
    const auto log = dir_ / "aria2.log";
    seeder_ = fixture::spawn_child({aria2->string(), "-V", "--seed-ratio=0.0", "--enable-dht=false", "--enable-dht6=false",
                                    "--bt-enable-lpd=false", "--enable-peer-exchange=false",
                                    "--listen-port=" + std::to_string(port_), "--dir=" + seed_.string(),
                                    "--summary-interval=0", torrent_file_.string()},
                                   log, "");
    ASSERT_EQ(fixture::wait_until_listening(seeder_, port_, log, "aria2c"), fixture::ChildStart::kReady);
  }

  std::optional<UiNode> node(const UiWindow& w, NodeRole role, const std::string& name,
                             const std::function<bool(const UiNode&)>& holds = {}) {
    return driver_->wait_for_node(w, role, name, holds);
  }
  bool press(const UiWindow& w, NodeRole role, const std::string& name) {
    const auto n = node(w, role, name, [](const UiNode& x) { return x.enabled; });
    if (!n) {
      std::string seen;
      for (const auto& x : driver_->nodes(w)) seen += fmt::format(" [{} '{}' {}]", widgets::role_name(x.role), x.name, x.enabled);
      ADD_FAILURE() << "no enabled " << name << " in " << w.title << ":" << seen << "\n" << log();
    }
    return n && driver_->press(w, *n);
  }
  std::optional<UiNode> text_node(const UiWindow& w, const std::function<bool(const std::string&)>& holds,
                                  std::chrono::milliseconds limit = 60s) {
    std::optional<UiNode> found;
    wait_until(
        [&] {
          for (const auto& n : driver_->nodes(w))
            if (n.role == NodeRole::text && holds(n.name)) found = n;
          return found.has_value();
        },
        limit);
    return found;
  }
  // The tree's rows as shown, top to bottom: their names, from the "name, size" texts.
  std::vector<std::string> tree_rows(const UiWindow& w) {
    std::vector<std::string> out;
    for (const auto& n : driver_->nodes(w)) {
      const auto comma = n.name.find(", ");
      const bool other = n.name.starts_with("Selected: ") || n.name.starts_with("Files go to: ") || contains(n.name, "  (");
      if (n.role == NodeRole::text && comma != std::string::npos && comma > 0 && !other)
        out.push_back(n.name.substr(0, comma));
    }
    return out;
  }
  bool closed(const char* title) {
    return wait_until(
        [&] {
          for (const auto& w : driver_->windows())
            if (w.title == title) return false;
          return true;
        },
        20s);
  }
  void shoot(const UiWindow& w, const fs::path& png) {
    const auto frames = [&] {
      for (const UiWindow& o : driver_->windows())
        if (o.key == w.key) return o.frames;
      return std::uint64_t{0};
    };
    const std::uint64_t seen = frames();
    EXPECT_TRUE(driver_->send_key(w, "Left Shift"));
    EXPECT_TRUE(wait_until([&] { return frames() >= seen + 2; }, 20s));
    EXPECT_TRUE(driver_->screenshot(w, png));
  }
  Json list_when(const std::function<bool(const Json&)>& holds, std::chrono::milliseconds limit = 120s) {
    Json list;
    wait_until(
        [&] {
          list = Json::parse(fixture::read_text_file(dir_ / "downloads.json"), nullptr, false);
          return !list.is_discarded() && holds(list);
        },
        limit);
    return list;
  }
  std::string log() { return fixture::read_text_file(dir_ / "program.log"); }
  std::string magnet() const {
    return "magnet:?xt=urn:btih:" + hash_ + "&dn=Set&x.pe=127.0.0.1:" + std::to_string(port_);
  }

  fs::path home_, seed_, torrent_file_;
  std::string hash_;
  std::uint16_t port_ = fixture::free_loopback_port();
  pid_t pid_ = -1, seeder_ = -1;
  std::optional<UiDriver> driver_;
};

// The search for the link's peers while it runs: a peer that answers but sends no file list.
TEST_F(AddTorrentProgram, ThePeerSearchCountsTheLinksPeer) {
  open();
  auto silent = std::make_unique<SilentPeer>(port_, hash_);
  ASSERT_TRUE(silent->bound());
  hand_over(magnet());
  const auto w = driver_->wait_for_window(kAddTitle);
  ASSERT_TRUE(w) << log();
  EXPECT_TRUE(text_node(*w, [](const std::string& t) { return t == "Connected to 1 peer, getting the file list..."; }))
      << [&] {
           std::string seen;
           for (const auto& n : driver_->nodes(*w)) seen += " [" + n.name + "]";
           return seen;
         }() << log();
  EXPECT_TRUE(text_node(*w, [](const std::string& t) { return t == "No trackers   \u00b7   DHT off"; }));
  EXPECT_TRUE(node(*w, NodeRole::edit, "Torrent", [](const UiNode& n) { return !n.enabled; }));
  EXPECT_TRUE(node(*w, NodeRole::button, "Download Now", [](const UiNode& n) { return !n.enabled; }));
  ASSERT_TRUE(press(*w, NodeRole::button, "Stop"));
  EXPECT_TRUE(text_node(*w, [](const std::string& t) { return t == "Paste a magnet link or choose a .torrent file, then Look up."; }));
  EXPECT_TRUE(node(*w, NodeRole::button, "Look up", [](const UiNode& n) { return n.enabled; }));
  ASSERT_TRUE(press(*w, NodeRole::button, "Cancel"));
  EXPECT_TRUE(closed(kAddTitle));
}

TEST_F(AddTorrentProgram, AMagnetLinkDownloadsOnlyTheTickedFilesFromASeeder) {
  if (!fixture::find_program("", "aria2c")) GTEST_SKIP() << "aria2c is not installed";
  start_seeder();
  open();
  hand_over(magnet());
  const auto w = driver_->wait_for_window(kAddTitle);
  ASSERT_TRUE(w) << log();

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
  const auto save = node(*w, NodeRole::edit, "Save to");
  ASSERT_TRUE(save);
  ASSERT_TRUE(driver_->set_value(*w, *save, target.string()));
  EXPECT_TRUE(node(*w, NodeRole::edit, "Save to", [&](const UiNode& n) { return n.value == target.string(); }));
  ASSERT_TRUE(press(*w, NodeRole::button, "Download Now"));
  EXPECT_TRUE(closed(kAddTitle));

  const Json list = list_when([](const Json& l) { return l["items"].size() == 1 && l["items"][0].value("status", "") == "Complete"; });
  ASSERT_EQ(list["items"].size(), 1u) << list.dump() << log();
  const Json& item = list["items"][0];
  EXPECT_EQ(item["status"], "Complete") << item.dump() << "\n" << log();
  EXPECT_EQ(item["torrent"]["hash"], hash_);
  EXPECT_TRUE(fixture::file_matches_pattern(target / "Set" / "inner" / "two.bin", kTwo));
  EXPECT_TRUE(fixture::file_matches_pattern(target / "Set" / "notes.txt", kNotes));
  EXPECT_FALSE(fs::exists(target / "Set" / "one.bin"));

  // The torrent settings turn sharing on: the finished torrent goes back into the session and
  // shares its chosen files (its shared time grows), the unticked file still never fetched.
  const auto main = driver_->wait_for_window(kMainTitle);
  ASSERT_TRUE(main);
  ASSERT_TRUE(press(*main, NodeRole::menubar_item, "Tasks"));
  const auto menu = driver_->wait_for_window("zarodownload menu 0");
  ASSERT_TRUE(menu);
  ASSERT_TRUE(press(*menu, NodeRole::menu_item, "Torrent settings..."));
  const auto settings = driver_->wait_for_window("Torrent settings");
  ASSERT_TRUE(settings) << log();
  EXPECT_TRUE(node(*settings, NodeRole::check_box, "Find peers through the DHT", [](const UiNode& n) { return !n.checked.value_or(true); }));
  ASSERT_TRUE(press(*settings, NodeRole::check_box, "Keep sharing torrents after they finish"));
  ASSERT_TRUE(node(*settings, NodeRole::check_box, "Keep sharing torrents after they finish",
                   [](const UiNode& n) { return n.checked.value_or(false); }));
  const auto upload = node(*settings, NodeRole::edit, "Upload limit");
  ASSERT_TRUE(upload);
  ASSERT_TRUE(driver_->set_value(*settings, *upload, "512"));
  ASSERT_TRUE(node(*settings, NodeRole::edit, "Upload limit", [](const UiNode& n) { return n.value == "512"; }));
  ASSERT_TRUE(press(*settings, NodeRole::button, "OK"));
  EXPECT_TRUE(closed("Torrent settings"));
  const Json shared = list_when([](const Json& l) {
    return l["settings"].value("torrent_keep_sharing", false) && l["items"].size() == 1 &&
           l["items"][0]["torrent"].value("seeded_secs", 0) > 0;
  });
  EXPECT_TRUE(shared["settings"].value("torrent_keep_sharing", false)) << shared["settings"].dump();
  EXPECT_EQ(shared["settings"].value("torrent_upload_kb", 0), 512) << shared["settings"].dump();
  EXPECT_GT(shared["items"][0]["torrent"].value("seeded_secs", 0), 0) << shared.dump() << log();
  EXPECT_EQ(shared["items"][0]["status"], "Complete");
  EXPECT_FALSE(fs::exists(target / "Set" / "one.bin"));
}

TEST_F(AddTorrentProgram, FilesAlreadyThereAskBeforeTheTorrentIsAdded) {
  open();
  write_content(home_ / "Downloads" / "Torrents");
  hand_over(torrent_file_.string());
  const auto w = driver_->wait_for_window(kAddTitle);
  ASSERT_TRUE(w) << log();
  std::vector<std::string> rows;
  EXPECT_TRUE(wait_until([&] { return (rows = tree_rows(*w)) == std::vector<std::string>{"Set", "inner", "two.bin", "notes.txt", "one.bin"}; }, 60s))
      << ::testing::PrintToString(rows) << log();
  EXPECT_TRUE(node(*w, NodeRole::edit, "Save to", [&](const UiNode& n) { return n.value == (home_ / "Downloads" / "Torrents").string(); }))
      << "the Torrents folder once the torrent is read";
  EXPECT_TRUE(text_node(*w, [](const std::string& t) { return t.starts_with("Selected: 3 files, "); }));

  // No goes back to the window; Yes adds the torrent over the files, which are kept.
  ASSERT_TRUE(press(*w, NodeRole::button, "Later"));
  auto ask = driver_->wait_for_window(kExistingTitle);
  ASSERT_TRUE(ask) << log();
  EXPECT_TRUE(text_node(*ask, [&](const std::string& t) { return t.starts_with((home_ / "Downloads" / "Torrents" / "Set").string()); }));
  ASSERT_TRUE(press(*ask, NodeRole::button, "No"));
  EXPECT_TRUE(closed(kExistingTitle));
  EXPECT_TRUE(node(*w, NodeRole::button, "Later"));
  EXPECT_EQ(list_when([](const Json&) { return true; }, 1s)["items"].size(), 0u);
  ASSERT_TRUE(press(*w, NodeRole::button, "Download Now"));
  ask = driver_->wait_for_window(kExistingTitle);
  ASSERT_TRUE(ask);
  ASSERT_TRUE(press(*ask, NodeRole::button, "Yes"));
  EXPECT_TRUE(closed(kExistingTitle));
  EXPECT_TRUE(closed(kAddTitle));
  const Json list = list_when([](const Json& l) { return l["items"].size() == 1 && l["items"][0].value("status", "") == "Complete"; });
  ASSERT_EQ(list["items"].size(), 1u) << list.dump() << log();
  EXPECT_EQ(list["items"][0]["status"], "Complete") << list.dump() << log();
  EXPECT_TRUE(fixture::file_matches_pattern(home_ / "Downloads" / "Torrents" / "Set" / "one.bin", kOne));
}

// The windows with names in three scripts, light and dark, for a reader to look at.
TEST_F(AddTorrentProgram, ScreenshotsInThreeScriptsLightAndDark) {
  const fs::path artefacts = fs::path(ZD_TORRENT_ARTEFACTS);
  fs::create_directories(artefacts);
  struct Look {
    const char* language;
    bool dark;
    std::string folder, inner, file;
  };
  const std::vector<Look> looks{{"en", false, "Holiday photos", "day one", "notes.txt"},
                                {"ar", false, "صور العطلة", "اليوم الأول", "ملاحظات.txt"},
                                {"ja", false, "休暇の写真", "一日目", "メモ.txt"}};
  for (const bool dark : {false, true}) {
    for (const Look& look : looks) {
      const std::string tag = fmt::format("{}-{}", look.language, dark ? "dark" : "light");
      SCOPED_TRACE(tag);
      // A torrent of names in the script, its files already in the Torrents folder.
      const fs::path content = dir_ / ("content-" + tag) / look.folder;
      fs::create_directories(content / look.inner);
      fixture::write_pattern_file(content / look.inner / "IMG_0001.jpg", 300'000);
      fixture::write_pattern_file(content / look.file, 1'000);
      const auto made = torrent::create_torrent(content);
      ASSERT_TRUE(made);
      const fs::path file = dir_ / (tag + ".torrent");
      fixture::write_text_file(file, made->bytes);
      fs::create_directories(home_ / "Downloads" / "Torrents" / look.folder);
      fs::copy(content, home_ / "Downloads" / "Torrents" / look.folder,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);

      open(Json{{"language", look.language}, {"always_dark", dark}});
      hand_over(magnet());
      auto w = driver_->wait_for_window(kAddTitle);
      ASSERT_TRUE(w) << log();
      ASSERT_TRUE(node(*w, NodeRole::button, "Stop"));
      shoot(*w, artefacts / fmt::format("add-torrent-search-{}.png", tag));
      ASSERT_TRUE(press(*w, NodeRole::button, "Cancel"));
      ASSERT_TRUE(closed(kAddTitle));
      hand_over(file.string());
      w = driver_->wait_for_window(kAddTitle);
      ASSERT_TRUE(w);
      ASSERT_TRUE(wait_until([&] { return tree_rows(*w).size() == 4; }, 60s)) << ::testing::PrintToString(tree_rows(*w));
      ASSERT_TRUE(press(*w, NodeRole::check_box, look.file));
      ASSERT_TRUE(node(*w, NodeRole::check_box, look.file, [](const UiNode& n) { return !n.checked.value_or(true); }));
      shoot(*w, artefacts / fmt::format("add-torrent-{}.png", tag));
      ASSERT_TRUE(press(*w, NodeRole::button, "Download Now"));
      const auto ask = driver_->wait_for_window(kExistingTitle);
      ASSERT_TRUE(ask);
      shoot(*ask, artefacts / fmt::format("add-torrent-existing-{}.png", tag));
      ASSERT_TRUE(press(*ask, NodeRole::button, "No"));
      stop();
    }
  }
}

}  // namespace
