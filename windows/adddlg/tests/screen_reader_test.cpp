// What a screen reader says of the question windows: Orca itself, started after the program in a
// session whose accessibility bus the program had to start, on a private X server with a window
// manager (openbox), speaking through speech-dispatcher's dummy output. Each window opens over the
// main window, and Orca's debug file must hold what it spoke: the notice's message, the
// confirmation's question, the create-folder question with its focused button, never a direction
// isolate. While a question has the keyboard, an AT-SPI client sees nothing of the main window
// focused.
#include <gtest/gtest.h>
#include <imgui.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <functional>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "testing/child_process.h"
#include "testing/ui_driver.h"
#include "testing/ui_tasks.h"
#include "ui/renderer/start_loop.h"
#include "ui/widgets/access_nodes.h"
#include "ui/tests/accessibility_bus.h"
#include "ui/tests/window_manager.h"
#include "ui/tests/x_window_test.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "windows/adddlg/create_folder_window.h"
#include "windows/dialogs/confirm_window.h"
#include "windows/dialogs/notice_windows.h"

namespace {

using namespace fixture::ui_names;

constexpr auto kReaderDeadline = 60s;

bool wait_for_reader(const std::function<bool()>& done, std::chrono::milliseconds limit = kReaderDeadline) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// The main window; its frames run the notice, the confirmation and the create-folder question
// that the script asks for.
class Host : public window::AppFrame {
 public:
  using Script = std::function<void(Host&)>;
  explicit Host(Script script) : script_(std::move(script)) {}
  ~Host() override {
    if (thread_.joinable()) thread_.join();
  }
  void logic_step() override {}
  void ui_update() override {
    window::repaint_after(50ms);
    tasks_.run_pending();
    // A control of the main window's own, which has the focus there.
    ImGui::SetCursorScreenPos(ImVec2(20, 40));
    ImGui::InvisibleButton("main-button", ImVec2(120, 24));
    (void)winui::widget_info_label(NodeRole::button, "Main button", true);
    dialogs::run_notice_window(app);
    dialogs::run_confirm_window(app);
    if (question && dialogs::confirm_window(*question)) question.reset();
    if (folder) (void)adddlg::create_folder_slot(folder, adddlg::FolderSlotCommand::run, {});
    if (++frames == 3) thread_ = std::thread([this] {
      script_(*this);
      done_ = true;
      window::wake_ui();
    });
    if (done_) window::request_close();
  }
  template <class F>
  auto on_ui(F fn) -> decltype(fn()) {
    return tasks_.call(fn);
  }

  app::App app;  // UI thread
  std::optional<app::ConfirmRequest> question;
  std::optional<app::CreateFolderDialog> folder;
  int frames = 0;

 private:
  Script script_;
  fixture::UiTasks tasks_;
  std::thread thread_;
  std::atomic<bool> done_{false};
};

class ScreenReader : public zdtest::XWindowTest<> {
 protected:
  ScreenReader() : XWindowTest("adddlg-screen-reader", false) {}

  static void SetUpTestSuite() {
    XWindowTest::SetUpTestSuite();
    if (xvfb_) wm_ = new zdtest::WindowManager("adddlg-screen-reader-wm");
  }
  static void TearDownTestSuite() {
    delete wm_;
    wm_ = nullptr;
    XWindowTest::TearDownTestSuite();
  }
  void SetUp() override {
    XWindowTest::SetUp();
    if (IsSkipped()) return;
    if (!wm_ || !wm_->running()) GTEST_SKIP() << "openbox is not installed (package openbox)";
    if (const std::string missing = zdtest::AccessibilityBus::missing(); !missing.empty()) GTEST_SKIP() << missing;
    for (const char* p : {"/usr/bin/orca", "/usr/bin/speech-dispatcher", "/usr/lib/speech-dispatcher-modules/sd_dummy"})
      if (!fs::exists(p)) GTEST_SKIP() << p << " is missing (packages orca, speech-dispatcher)";
  }
  void TearDown() override {
    stop_orca();
    bus_.reset();
    XWindowTest::TearDown();
  }

  // Orca with a home of its own, its speech through speech-dispatcher's dummy output; its debug
  // file is the terminal of a pseudo-terminal that this test reads, so each line it speaks arrives
  // as it is written (a plain file would keep it in Orca's buffer).
  void start_orca() {
    const fs::path home = dir_ / "home";
    for (const char* sub : {".config/speech-dispatcher", ".local/share", "run", "orca"})
      fs::create_directories(home / sub);
    fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
    fixture::write_text_file(home / ".config/speech-dispatcher/speechd.conf",
                             "AddModule \"dummy\" \"sd_dummy\" \"\"\nDefaultModule dummy\nLogDir \"" +
                                 (home / "speechd-log").string() + "\"\n");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string_view v(*e);
      if (!v.starts_with("HOME=") && !v.starts_with("XDG_")) env.emplace_back(v);
    }
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
    env.push_back("XDG_DATA_HOME=" + (home / ".local/share").string());
    env.push_back("XDG_RUNTIME_DIR=" + (home / "run").string());
    const std::vector<std::string> args{"/usr/bin/orca", "--debug", "--debug-file", "/dev/tty", "-u",
                                        (home / "orca").string()};
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    int master = -1;
    orca_ = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (orca_ == 0) {
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ASSERT_GT(orca_, 0) << "forkpty: " << std::strerror(errno);
    reader_ = std::thread([this, master] {
      char buffer[4096];
      for (;;) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) break;  // the terminal closed with Orca
        std::lock_guard lock(said_mutex_);
        said_.append(buffer, std::size_t(n));
      }
      ::close(master);
    });
  }
  void stop_orca() {
    if (orca_ <= 0) return;
    ::kill(orca_, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + 10s;
    int status = 0;
    while (::waitpid(orca_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        ::kill(orca_, SIGKILL);
        ::waitpid(orca_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
    orca_ = -1;
    if (reader_.joinable()) reader_.join();
  }
  // The lines Orca spoke, in order.
  [[nodiscard]] std::vector<std::string> spoken() {
    std::string text;
    {
      std::lock_guard lock(said_mutex_);
      text = said_;
    }
    std::vector<std::string> out;
    for (std::size_t at = text.find("SPEECH OUTPUT: '"); at != std::string::npos;
         at = text.find("SPEECH OUTPUT: '", at + 1)) {
      const std::size_t from = at + 16, end = text.find('\'', from);
      if (end == std::string::npos) break;
      out.push_back(text.substr(from, end - from));
    }
    return out;
  }
  // Waits until Orca spoke, after its `from`th line, lines holding each of `words`; all it spoke
  // after `from` when it did, nullopt when it did not.
  std::optional<std::vector<std::string>> heard(std::size_t from, const std::vector<std::string>& words) {
    std::vector<std::string> lines;
    const bool found = wait_for_reader([&] {
      lines = spoken();
      return std::ranges::all_of(words, [&](const std::string& w) {
        for (std::size_t i = from; i < lines.size(); ++i)
          if (lines[i].find(w) != std::string::npos) return true;
        return false;
      });
    });
    if (!found) return std::nullopt;
    return std::vector<std::string>(lines.begin() + std::ptrdiff_t(std::min(from, lines.size())), lines.end());
  }
  std::string orca_log() { return "--- spoken:\n" + fmt::format("{}", fmt::join(spoken(), "\n")); }

  void run(const Host::Script& script) {
    window::MainWindowInputs in;
    in.version = "0.5.2";
    const auto ran = renderer::run_with_fallback(
        {{renderer::kOpenGl, renderer::kAnyAdapter}, false, false, renderer::RendererReason::testing_override},
        window::main_window_options(in), window::ShellSwitches{},
        [&](const window::CreationContext&, const std::string&, renderer::RendererCode)
            -> std::expected<std::unique_ptr<window::AppFrame>, std::string> { return std::make_unique<Host>(script); });
    ASSERT_TRUE(ran) << ran.error();
  }

  static inline zdtest::WindowManager* wm_ = nullptr;
  std::unique_ptr<zdtest::AccessibilityBus> bus_;
  pid_t orca_ = -1;
  std::thread reader_;
  std::mutex said_mutex_;
  std::string said_;  // what Orca wrote to its terminal
};

bool has_isolate(const std::string& line) {
  for (const char* mark : {"\u2066", "\u2067", "\u2068", "\u2069"})
    if (line.find(mark) != std::string::npos) return true;
  return false;
}

TEST_F(ScreenReader, OrcaSpeaksEachQuestionWithItsFocusedButton) {
  bus_ = std::make_unique<zdtest::AccessibilityBus>(dir_, zdtest::AccessibilityBus::Launcher::on_demand);
  ASSERT_TRUE(bus_->ok()) << bus_->log();
  const fs::path missing = dir_ / "Downloads" / "\u05e9\u05dc\u05d9 new";
  struct Heard {
    std::string what;
    std::optional<std::vector<std::string>> lines;
  };
  std::vector<Heard> heard_each;
  std::pair<int, std::string> focus_check;
  run([&](Host& host) {
    UiDriver driver;
    ASSERT_TRUE(driver.wait_for_window("Zaro Download 0.5.2"));
    ASSERT_TRUE(wait_for_reader([&] { return bus_->launcher_runs(); })) << "the program started the accessibility bus";
    start_orca();
    ASSERT_TRUE(heard(0, {"Screen reader on"})) << orca_log();
    const auto answer = [&](const char* title, const char* button) {
      const auto w = driver.wait_for_window(title);
      ASSERT_TRUE(w);
      const auto b = driver.wait_for_node(*w, NodeRole::button, button);
      ASSERT_TRUE(b && driver.press(*w, *b));
      ASSERT_TRUE(wait_for_reader([&] {
        return std::ranges::none_of(driver.windows(), [&](const fixture::UiWindow& o) { return o.title == title; });
      }));
    };

    std::size_t from = spoken().size();
    host.on_ui([&] { host.app.slots->notice = app::Notice{"Find file", "Cannot find the file \u2068report.pdf\u2069 in the list"}; });
    heard_each.push_back({"notice", heard(from, {"Cannot find the file", "OK push button"})});
    // While the notice has the keyboard, the main window's control is not focused on the bus.
    focus_check = zdtest::AccessibilityBus::run_client(ZD_SOURCE_DIR, {"focus", "Zaro Download 0.5.2", "Find file"},
                                                       dir_ / "access-client-focus.txt");
    answer("Find file", "OK");

    from = spoken().size();
    host.on_ui([&] {
      host.question = app::ConfirmRequest{.title = "Delete queue", .message = "Delete the queue \u2068Night\u2069 and its schedule?"};
    });
    // Deleting a queue is not the default: the focus is on No.
    heard_each.push_back({"confirmation", heard(from, {"Delete the queue", "No push button"})});
    answer("Delete queue", "No");

    from = spoken().size();
    host.on_ui([&] { host.folder = app::CreateFolderDialog{.folder_text = missing.string(), .folder = missing}; });
    heard_each.push_back({"create folder", heard(from, {"Do you want to create it?", "Yes push button"})});
    answer("Create folder", "No");
  });
  EXPECT_EQ(focus_check.first, 0) << focus_check.second;
  ASSERT_EQ(heard_each.size(), 3u) << orca_log();
  for (const Heard& h : heard_each) {
    SCOPED_TRACE(h.what);
    ASSERT_TRUE(h.lines) << orca_log();
    for (const std::string& line : *h.lines) EXPECT_FALSE(has_isolate(line)) << line;
  }
  const std::string notice = fmt::format("{}", fmt::join(*heard_each[0].lines, " | "));
  EXPECT_NE(notice.find("Cannot find the file report.pdf in the list"), std::string::npos) << notice;
  const std::string confirmation = fmt::format("{}", fmt::join(*heard_each[1].lines, " | "));
  EXPECT_NE(confirmation.find("Delete the queue Night and its schedule?"), std::string::npos) << confirmation;
  const std::string folder = fmt::format("{}", fmt::join(*heard_each[2].lines, " | "));
  EXPECT_NE(folder.find("This folder does not exist:"), std::string::npos) << folder;
  EXPECT_NE(folder.find("\u05e9\u05dc\u05d9 new"), std::string::npos) << folder;
  EXPECT_NE(folder.find("Yes push button"), std::string::npos) << "the focused button is told: " << folder;
}

}  // namespace
