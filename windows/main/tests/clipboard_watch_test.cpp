// The clipboard watch: which reads give a new text and which copied texts are download addresses
// it takes, as tables; then the real program on a private X server with xclip as the clipboard's
// owner: what the clipboard held at the start is left alone, a newly copied address is taken
// once (and started), a page or plain words are not, and the address copied again after another text is taken
// again. A text a command of the window read (Add URL's address) is not taken by the watch; under a
// window manager with real keys, a link copied and then Ctrl+N shows one window for it whichever
// of the watch and the command read it first.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <SDL.h>

#include "app/clipboard/clipboard_watch.h"
#include "ipc/capture_rules.h"
#include "testing/child_process.h"
#include "testing/program_test.h"
#include "testing/ui_driver.h"
#include "testing/window_test.h"
#include "ui/tests/x_window_test.h"
#include "windows/main/main_action_window.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using app::ClipboardWatch;
using Json = nlohmann::json;

using fixture::wait_until;

TEST(ClipboardWatch, GivesANewTextOnlyAfterTheFirstReadAndOnceWhileItStays) {
  struct Read {
    std::chrono::milliseconds at;
    std::optional<std::string> text;
    std::optional<std::string> want;
  };
  const std::vector<Read> reads{
      {0ms, "http://a.example/x.zip", std::nullopt},           // there at the start: left alone
      {1s, "http://a.example/x.zip", std::nullopt},            // still the same
      {2s, "  http://b.example/y.zip\n", "http://b.example/y.zip"},  // new, trimmed
      {3s, "http://b.example/y.zip", std::nullopt},            // the same again
      {4s, std::nullopt, std::nullopt},                        // nothing copied
      {5s, "http://b.example/y.zip", "http://b.example/y.zip"},  // after no text: taken again
      {6s, " \t ", std::nullopt},                              // blank is no text
      {7s, "words", "words"},
  };
  ClipboardWatch watch;
  const ClipboardWatch::Clock::time_point start{};
  for (const Read& r : reads) {
    SCOPED_TRACE(r.at.count());
    ASSERT_TRUE(watch.due(start + r.at));
    EXPECT_EQ(watch.take(start + r.at, r.text), r.want);
    EXPECT_FALSE(watch.due(start + r.at + 999ms)) << "once a whole second";
  }
  // Turned off and on again: the first read is once more left alone.
  watch.reset();
  EXPECT_TRUE(watch.due(start + 7500ms));
  EXPECT_EQ(watch.take(start + 8s, "http://c.example/z.zip"), std::nullopt);
}

// A text a command already read (Add URL filled its box with it, a batch took its pattern) is
// offered there: the watch's next reads leave it alone until another text was copied.
TEST(ClipboardWatch, LeavesATextACommandReadAlone) {
  struct Step {
    const char* what;  // "read" (the watch's own, one second after the last) or "note" (a command's)
    std::optional<std::string> text;
    std::optional<std::string> want;  // what a read takes
  };
  const std::vector<Step> steps{
      {"read", "http://a.example/x.zip", std::nullopt},  // the start's text
      {"note", "http://b.example/y.zip\n", std::nullopt},
      {"read", "http://b.example/y.zip", std::nullopt},  // Add URL shows it already
      {"read", "http://b.example/y.zip", std::nullopt},
      {"note", std::nullopt, std::nullopt},               // a command found no text: nothing changes
      {"read", "http://b.example/y.zip", std::nullopt},
      {"read", "http://c.example/z.zip", "http://c.example/z.zip"},  // copied afterwards: taken
      {"note", "  http://c.example/z.zip", std::nullopt},
      {"read", "http://c.example/z.zip", std::nullopt},
  };
  ClipboardWatch watch;
  ClipboardWatch::Clock::time_point at{};
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.what) + " " + s.text.value_or("(none)"));
    if (std::string_view(s.what) == "note") {
      watch.note(s.text);
      EXPECT_FALSE(watch.due(at + 999ms)) << "a command's read leaves the watch's times alone";
      continue;
    }
    at += 1s;
    ASSERT_TRUE(watch.due(at));
    EXPECT_EQ(watch.take(at, s.text), s.want);
  }
}

TEST(ClipboardWatch, TakesOnlyWholeAddressesOfDownloadedSchemesAndCapturedTypes) {
  struct Case {
    const char* text;
    bool taken;
  };
  const Case kCases[] = {
      {"http://files.example/a/setup.exe", true},
      {"https://files.example/a/movie.MKV?x=1", true},
      {"ftp://files.example/pub/data.7z", true},
      {"http://files.example/a/page.html", false},
      {"http://files.example/a/", false},
      {"magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567", false},
      {"file:///home/user/a.zip", false},
      {"socks5://proxy.example/a.zip", false},
      {"see http://files.example/a/setup.exe", false},
      {"http://files.example/a/1.zip\nhttp://files.example/a/2.zip", false},
      {"http://files.example/a/1.zip\thttp://files.example/a/2.zip", false},
      {"  http://files.example/a/1.zip\r\n", true},
      {"not an address.zip", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(app::copied_address(c.text, capture::DEFAULT_TYPES).has_value(), c.taken);
  }
}

// xclip in the foreground owning the clipboard with one text, telling each request it served.
class ClipboardOwner {
 public:
  ClipboardOwner(const fs::path& dir, const std::string& text, int n) : log_(dir / fmt::format("xclip-{}.log", n)) {
    const fs::path file = dir / fmt::format("clip-{}.txt", n);
    fixture::write_text_file(file, text);
    pid_ = fixture::spawn_child({"/usr/bin/xclip", "-verbose", "-selection", "clipboard", "-i", file.string()}, log_, "");
  }
  ~ClipboardOwner() { fixture::stop_child(pid_, 2s); }
  ClipboardOwner(const ClipboardOwner&) = delete;
  ClipboardOwner& operator=(const ClipboardOwner&) = delete;

  // Waits until someone has read the text: xclip then waits for its second request.
  bool read_once() const {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (fixture::read_text_file(log_).find("request number 2") == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }
  // The requests served so far (a read of the text may take more than one).
  int served() const {
    const std::string text = fixture::read_text_file(log_);
    const std::string_view mark = "request number ";
    const auto at = text.rfind(mark);
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + mark.size()) - 1;
  }

 private:
  fs::path log_;
  pid_t pid_ = -1;
};

class ClipboardWatchProgram : public zdtest::XWindowTest<> {
 protected:
  ClipboardWatchProgram() : XWindowTest("clipboard-watch") {}
  void TearDown() override {
    fixture::stop_child(pid_, 10s);
    XWindowTest::TearDown();
  }
  std::string log() const { return fixture::read_text_file(dir_ / "program.log"); }
  std::size_t taken() const {
    const std::string text = log();
    std::size_t n = 0;
    for (auto at = text.find(kTaken); at != std::string::npos; at = text.find(kTaken, at + 1)) ++n;
    return n;
  }
  bool taken_reaches(std::size_t n) const { return wait_until([&] { return taken() >= n; }, 60s); }

  static constexpr std::string_view kTaken = "clipboard: a copied download address taken";
  pid_t pid_ = -1;
  int owners_ = 0;
};

TEST_F(ClipboardWatchProgram, ANewlyCopiedAddressBecomesADownloadOnceAndTheStartsTextIsLeftAlone) {
  if (!fs::exists("/usr/bin/xclip")) GTEST_SKIP() << "xclip is not installed";
  const Json settings{{"language_asked", true}, {"show_start_dialog", false}, {"clipboard_autostart", true}};
  fixture::write_text_file(dir_ / "downloads.json",
                           Json{{"version", 3}, {"next_id", 1}, {"items", Json::array()}, {"settings", settings}}.dump());
  const auto copy = [&](const std::string& text) {
    return std::make_unique<ClipboardOwner>(dir_, text, ++owners_);
  };
  auto owner = copy("http://127.0.0.1:9/there-before.zip");
  pid_ = fixture::spawn_child({"/usr/bin/env", "HOME=" + (dir_ / "home").string(), "VORQ_TEST_DRIVER=1", ZD_PROGRAM},
                              dir_ / "program.log", "");
  auto driver = fixture::UiDriver::connect(dir_ / "test-driver.sock");
  ASSERT_TRUE(driver) << driver.error() << "\n" << log();
  ASSERT_TRUE(driver->wait_for_window("Zaro Download 0.5.2")) << log();
  ASSERT_TRUE(owner->read_once()) << log();
  EXPECT_EQ(taken(), 0u);

  // Each text is read at least once before the next is copied.
  const std::vector<std::pair<std::string, std::size_t>> steps{
      {"http://127.0.0.1:9/first.zip", 1},
      {"http://127.0.0.1:9/first.zip", 1},   // the same text copied again
      {"http://127.0.0.1:9/index.html", 1},  // not a type of the capture list
      {"some words", 1},
      {"http://127.0.0.1:9/first.zip", 2},   // again after another text
      // A copied list of links is no address: the next one is.
      {"http://127.0.0.1:9/f001.zip\nhttp://127.0.0.1:9/f002.zip\nhttp://127.0.0.1:9/f003.zip\n", 2},
      {"http://127.0.0.1:9/second.zip", 3},
  };
  for (const auto& [text, want] : steps) {
    SCOPED_TRACE(text);
    owner = copy(text);
    ASSERT_TRUE(owner->read_once()) << log();
    ASSERT_TRUE(taken_reaches(want)) << log();
    EXPECT_EQ(taken(), want) << log();
    // The taken address went to intake, which started it with its progress window.
    if (want == 1) {
      EXPECT_TRUE(wait_until(
          [&] {
            for (const auto& w : driver->windows())
              if (w.title.find("first.zip") != std::string::npos) return true;
            return false;
          },
          30s));
    }
  }
}

// The window's own clipboard read for a command (Add URL's address, a batch's pattern) tells the
// watch: an address copied a moment before Ctrl+N was shown in Add URL and then, at the watch's
// next read, offered once more in a second window.
class CommandClipboardRead : public zdtest::XWindowTest<> {
 protected:
  CommandClipboardRead() : XWindowTest("clipboard-command", false) {}
};

TEST_F(CommandClipboardRead, IsNotTakenAgainByTheWatch) {
  if (!fs::exists("/usr/bin/xclip")) GTEST_SKIP() << "xclip is not installed";
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  {
    ClipboardWatch watch;
    const ClipboardWatch::Clock::time_point start{};
    EXPECT_EQ(watch.take(start, "http://127.0.0.1:9/there-before.zip"), std::nullopt);
    const std::string copied = "http://127.0.0.1:9/copied.zip";
    ClipboardOwner owner(dir_, copied + "\n", 1);
    mainwin::MainActionWindow window(nullptr, &watch);
    // Until xclip owns the clipboard the read finds no text, which tells the watch nothing.
    std::optional<std::string> read;
    ASSERT_TRUE(wait_until([&] { return (read = window.clipboard_text()).has_value(); }, 30s));
    EXPECT_EQ(read, copied + "\n");
    EXPECT_EQ(watch.take(start + 1s, copied), std::nullopt) << "the text Add URL shows is not offered again";
    EXPECT_EQ(watch.take(start + 2s, "http://127.0.0.1:9/next.zip"), "http://127.0.0.1:9/next.zip");
  }
  SDL_Quit();
}

// A link copied and Ctrl+N pressed, by hand under a window manager: one window offers the link,
// whichever read the clipboard first. Ctrl+N at once fills Add URL with it and the watch's reads
// after that take nothing; the watch first opens Download File Info for it, and Ctrl+N in the main
// window then brings that window forward instead of a second one for the same link.
class CopiedThenCtrlN : public fixture::FramedProgramTest {
 protected:
  CopiedThenCtrlN() : FramedProgramTest("clipboard-ctrl-n", ZD_PROGRAM) {}

  std::optional<fixture::UiWindow> shown(std::string_view title) {
    for (const fixture::UiWindow& w : driver().windows())
      if (w.title == title) return w;
    return std::nullopt;
  }
  bool active(std::string_view title) {
    return wait_until([&] {
      const auto w = shown(title);
      return w && w->active;
    });
  }
  // Once the watch read the clipboard twice more: the step of the first read, which takes what it
  // finds, has ended.
  bool watch_read_again(const ClipboardOwner& owner) {
    const int from = owner.served();
    if (!wait_until([&] { return owner.served() > from; })) return false;
    const int next = owner.served();
    return wait_until([&] { return owner.served() > next; });
  }
  std::size_t logged(std::string_view line) const {
    const std::string text = log();
    std::size_t n = 0;
    for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
  }

  static constexpr std::string_view kTaken = "clipboard: a copied download address taken";
  static constexpr std::string_view kAdd = "Enter new address to download";
  static constexpr std::string_view kInfo = "Download File Info";
  int owners_ = 0;
};

TEST_F(CopiedThenCtrlN, OneWindowOffersTheLinkWhicheverReadsItFirst) {
  if (!fs::exists("/usr/bin/xclip")) GTEST_SKIP() << "xclip is not installed";
  write_list({{"clipboard_autostart", true}, {"show_start_dialog", true}, {"helpers_asked", true},
              {"extension_never_ask", true}});
  auto owner = std::make_unique<ClipboardOwner>(dir_, "http://127.0.0.1:9/there-before.zip", ++owners_);
  const auto main = start();
  ASSERT_TRUE(main) << log();
  ASSERT_TRUE(owner->read_once()) << "the watch's first read\n" << log();
  ASSERT_TRUE(active(fixture::kMainTitle)) << log();

  // Ctrl+N at once: Add URL shows the link, and the watch's reads after it open nothing more.
  const std::string first = "http://127.0.0.1:9/first.zip";
  owner = std::make_unique<ClipboardOwner>(dir_, first, ++owners_);
  hand_->key("Ctrl+N");
  const auto add = window(kAdd);
  ASSERT_TRUE(add) << log();
  EXPECT_TRUE(driver().wait_for_node(*add, NodeRole::edit, "Address", [&](const UiNode& n) { return n.value == first; }))
      << driver().value(*add, NodeRole::edit, "Address").value_or("(none)");
  ASSERT_TRUE(watch_read_again(*owner)) << "the watch read the clipboard again";
  EXPECT_EQ(logged(kTaken), 0u) << log();
  EXPECT_FALSE(shown(kInfo)) << "a second window for the link Add URL shows";
  hand_->key("Escape");
  ASSERT_TRUE(gone(kAdd));
  ASSERT_TRUE(active(fixture::kMainTitle)) << log();

  // The watch first: its Download File Info has the link; Ctrl+N in the main window brings it back.
  const std::string second = "http://127.0.0.1:9/second.zip";
  owner = std::make_unique<ClipboardOwner>(dir_, second, ++owners_);
  const auto info = window(kInfo);
  ASSERT_TRUE(info) << log();
  EXPECT_EQ(logged(kTaken), 1u) << log();
  ASSERT_TRUE(active(kInfo)) << log();
  const auto [x, y] = hand_->placed(*main);
  hand_->click(x + 12, y + main->height - 8);
  ASSERT_TRUE(active(fixture::kMainTitle)) << "a click on the main window gave it the keyboard\n" << log();
  const std::size_t commands = logged("command AddUrl");
  hand_->key("Ctrl+N");
  ASSERT_TRUE(wait_until([&] { return logged("command AddUrl") > commands; })) << log();
  EXPECT_TRUE(active(kInfo)) << "the link's window came forward";
  ASSERT_TRUE(watch_read_again(*owner));
  EXPECT_FALSE(shown(kAdd)) << "Add URL opened beside the window that offers the link";
  EXPECT_EQ(logged(kTaken), 1u) << log();
}

}  // namespace
