/*
 * Drives the real program through its windows and its saved list file. A test writes the list,
 * starts the program, finds nodes by role and name, presses them, and then reads the windows or
 * the saved list again. What the program does shows up later, so the lookups poll up to a time
 * limit instead of looking once. The framed variant adds a window manager shared by the suite and
 * a hand for each test.
 */
#include "testing/program_test.h"

#include <fmt/format.h>

#include "testing/child_process.h"
#include "testing/list_file.h"
#include "testing/private_home.h"
#include "testing/window_test.h"

namespace fixture {

using widgets::NodeRole;

nlohmann::json look_settings(const WindowLook& look, const nlohmann::json& more) {
  nlohmann::json settings{{"language", look.language}, {"always_dark", look.dark}};
  // The merge is by top-level key, and `more` wins: a dark look with {"always_dark": false} starts
  // light. Anything but an object is ignored.
  if (more.is_object()) settings.update(more);
  return settings;
}

std::string menu_level_title(int level) { return fmt::format("zarodownload menu {}", level); }

::testing::AssertionResult choose_menu(UiDriver& driver, const UiWindow& main,
                                       std::initializer_list<std::string_view> path) {
  UiWindow from = main;
  // Level -1 stands for the menu bar in the main window. For {"Tasks", "Add batch download"},
  // "Tasks" is pressed there, the window titled "zarodownload menu 0" is awaited, and the second
  // entry is pressed in it as a menu item.
  int level = -1;
  std::size_t left = path.size();
  for (const std::string_view entry : path) {
    const NodeRole role = level < 0 ? NodeRole::menubar_item : NodeRole::menu_item;
    const auto node = driver.wait_for_node(from, role, entry);
    if (!node) return ::testing::AssertionFailure() << "no menu entry '" << entry << "' in '" << from.title << "'";
    if (!driver.press(from, *node)) return ::testing::AssertionFailure() << "the press on '" << entry << "' was refused";
    // The last entry is not expected to open a menu, so no window is awaited after it. An empty
    // path presses nothing and succeeds.
    if (--left == 0) break;
    ++level;
    const auto menu = driver.wait_for_window(menu_level_title(level));
    if (!menu) return ::testing::AssertionFailure() << "'" << entry << "' opened no menu";
    from = *menu;
  }
  return ::testing::AssertionSuccess();
}

std::optional<std::pair<UiWindow, UiNode>> node_in_any_window(UiDriver& driver, NodeRole role, std::string_view name) {
  std::optional<std::pair<UiWindow, UiNode>> found;
  (void)wait_until([&] {
    // The windows are listed afresh at each look, since the menu sought may not have been open at
    // the one before.
    for (const UiWindow& w : driver.windows())
      for (const UiNode& n : driver.nodes(w))
        if (n.role == role && n.name == name) {
          found = {w, n};
          return true;
        }
    return false;
  });
  return found;
}

ProgramTest::ProgramTest(std::string folder, std::filesystem::path program, bool offscreen)
    : XWindowTest(std::move(folder), offscreen), program_file_(std::move(program)) {}

void ProgramTest::SetUp() {
  XWindowTest::SetUp();
  // A skip in the base's SetUp() only returns from that function, so it has to be asked for here
  // before going on.
  if (IsSkipped()) return;
  home_ = dir_ / "home";
  (void)PrivateHome(home_, dir_);
}

void ProgramTest::TearDown() {
  // The program is stopped first, while what the base set up for it is still there.
  program_.stop();
  XWindowTest::TearDown();
}

void ProgramTest::write_list(const nlohmann::json& settings, const nlohmann::json& items, const nlohmann::json& more) {
  write_list_file(dir_, items, settings, more);
}

std::optional<UiWindow> ProgramTest::start(std::vector<std::string> env, std::vector<std::string> args,
                                           std::string_view title) {
  return program_.open({program_file_, dir_, home_, std::move(env), std::move(args)}, title);
}

int ProgramTest::run_second(std::vector<std::string> args, std::vector<std::string> env) {
  // Put in front, so that a value for the same variable in the caller's `env` comes later on the
  // command line and wins.
  env.insert(env.begin(), "VORQ_TEST_DRIVER=1");
  args.insert(args.begin(), program_file_.string());
  return run_child(PrivateHome(home_, dir_).command(args, env), dir_ / "second.log", "");
}

std::string ProgramTest::second_log() const { return read_text_file(dir_ / "second.log"); }

nlohmann::json ProgramTest::saved_settings() const {
  const nlohmann::json list = saved_list();
  // A missing or unreadable list, or one without settings, gives a null value instead of throwing.
  return list.is_object() && list.contains("settings") ? list["settings"] : nlohmann::json();
}

nlohmann::json ProgramTest::saved_list_when(const std::function<bool(const nlohmann::json&)>& holds,
                                            std::chrono::milliseconds wait) const {
  nlohmann::json list;
  (void)wait_until(
      [&] {
        list = saved_list();
        // A discarded value is the JSON library's mark of a failed parse. It counts as not yet
        // there, so `holds` is given parsed lists only.
        return !list.is_discarded() && holds(list);
      },
      wait);
  return list;
}

bool ProgramTest::screenshot(const UiWindow& window, const std::filesystem::path& png) {
  // The count is read before the key is sent, so that frames drawn in answer to it are not missed:
  // with 7 seen, the wait is for 9.
  const std::uint64_t seen = driver().frames_of(window);
  if (!driver().send_key(window, "Left Shift") ||
      !wait_until([&] { return driver().frames_of(window) >= seen + 2; })) {
    ADD_FAILURE() << window.title << " drew " << driver().frames_of(window) - seen << " frames after a key";
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(png.parent_path(), ec);
  return driver().screenshot(window, png);
}

bool ProgramTest::gone(std::string_view title) { return window_gone(driver(), title); }

std::string ProgramTest::names(const UiWindow& window) {
  std::string out;
  for (const UiNode& n : driver().nodes(window))
    out += fmt::format("[{} '{}' '{}'] ", widgets::role_name(n.role), n.name, n.value);
  return out;
}

void FramedProgramTest::SetUpTestSuite() {
  ProgramTest::SetUpTestSuite();
  // The window manager needs the suite's X server, so it is started after the base has set that
  // up, and ended before the base takes it down.
  if (xvfb_ && Openbox::available()) wm_ = new Openbox();
}

void FramedProgramTest::TearDownTestSuite() {
  delete wm_;
  // The pointer is shared by all suites of this class, so it is cleared: a later suite that starts
  // no openbox must find null and skip.
  wm_ = nullptr;
  ProgramTest::TearDownTestSuite();
}

void FramedProgramTest::SetUp() {
  ProgramTest::SetUp();
  if (IsSkipped()) return;
  if (!wm_) GTEST_SKIP() << "openbox is not installed (package openbox): the keyboard focus needs a window manager";
  // Made only once no skip is due, so hand_ stays empty in a skipped test.
  hand_.emplace();
}

bool ProgramTest::press(const UiWindow& window, NodeRole role, std::string_view name) {
  // A node that is there but disabled keeps the wait going, so a button that becomes enabled a
  // little later is still pressed.
  const auto node = driver().wait_for_node(window, role, name, [](const UiNode& n) { return n.enabled; });
  if (!node) {
    ADD_FAILURE() << "no enabled " << widgets::role_name(role) << " '" << name << "' in " << window.title << ": "
                  << names(window) << "\n" << log();
    return false;
  }
  // A refused press gives false without adding a failure, so the caller has to check the result.
  return driver().press(window, *node);
}

}  // namespace fixture
