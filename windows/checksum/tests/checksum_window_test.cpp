// The checksum windows on a private X server, opened by the checksum command for a download of
// the App's list and run by the main window's pass: a finished file checked against the digests
// md5sum, sha1sum, sha256sum and sha512sum print (match, and mismatch with the file's own digest
// shown in a row of its own), the checksum kept on closing, an unfinished download's checksum
// stored for later, an unreadable file, and a check still running when its window closes told in
// a notice. Text, status and buttons are read from the node table in English, Arabic and
// Japanese; screenshots in a light and a dark look go to the artefacts folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testing/scripted_window_test.h"
#include "testing/window_test.h"
#include "app/actions/action_window.h"
#include "app/actions/run_action.h"
#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/checksum/checksum_dialog.h"
#include "texts/ui_language.h"
#include "engine/files/verify.h"
#include "i18n/placeholders.h"
#include "store/new_item.h"
#include "testing/ui_driver.h"
#include "ui/text/ui_translation.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/theme_selection.h"
#include "ui/tests/x_window_test.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "windows/checksum/checksum_window.h"

namespace {

using namespace fixture::ui_names;

constexpr std::string_view kLabel = "Expected checksum (MD5, SHA-1, SHA-256, SHA-512 or CRC32):";

// Sample translations in each script (no translation ships with the program yet).
constexpr std::string_view kChecksumArabic =
    "@id\tlanguage.name\tالعربية\n"
    "\tVerify checksum\tالتحقق من المجموع الاختباري\n"
    "\tExpected checksum (MD5, SHA-1, SHA-256, SHA-512 or CRC32):\tالمجموع المتوقع (MD5 أو SHA-1 أو SHA-256 أو SHA-512 أو CRC32):\n"
    "\tVerify\tتحقق\n"
    "\tClose\tإغلاق\n"
    "\tOK\tموافق\n"
    "\tCancel\tإلغاء\n"
    "\t{algorithm} checksum\tمجموع {algorithm}\n"
    "\tThe file matches ({algorithm})\tالملف مطابق ({algorithm})\n"
    "\tThe file does NOT match ({algorithm})\tالملف غير مطابق ({algorithm})\n";
constexpr std::string_view kChecksumJapanese =
    "@id\tlanguage.name\t日本語\n"
    "\tVerify checksum\tチェックサムの確認\n"
    "\tExpected checksum (MD5, SHA-1, SHA-256, SHA-512 or CRC32):\t期待されるチェックサム（MD5、SHA-1、SHA-256、SHA-512、CRC32）:\n"
    "\tVerify\t確認\n"
    "\tClose\t閉じる\n"
    "\tOK\tOK\n"
    "\tCancel\tキャンセル\n"
    "\t{algorithm} checksum\t{algorithm} チェックサム\n"
    "\tThe file matches ({algorithm})\tファイルは一致しています（{algorithm}）\n"
    "\tThe file does NOT match ({algorithm})\tファイルが一致しません（{algorithm}）\n";

// Installed when the tests start (fixture::SampleLanguages).
const fixture::SampleLanguages kChecksumSamples({{"ar", kChecksumArabic}, {"ja", kChecksumJapanese}});
using fixture::use_language;

// The script's side of the main window, an App whose list the script fills; each frame runs the
// checksum windows as the main window's dialog pass does.
struct ChecksumHost : fixture::WindowScript<app::App> {
  // The sentence as the window fills it (direction isolates round the name where the language needs them).
  std::string with_algorithm(std::string_view english, std::string_view algorithm) {
    return on_ui([&] { return intl::fill_placeholders(i18n::tr(english), {{"algorithm", std::string(algorithm)}}); });
  }
  // Adds a download of the list (complete or queued) whose target is `file`; its id.
  std::uint64_t add(const fs::path& file, bool complete) {
    return on_ui([&] {
      app::ListEntry entry;
      entry.item = model::new_item(app.next_id++, url::Url::parse("http://files.example/" + file.filename().string()).value(),
                                   file, settings::BuiltinCategory::general);
      entry.item.status = complete ? store::DownloadStatus::complete : store::DownloadStatus::queued;
      app.items.push_back(entry);
      return entry.item.id;
    });
  }
  // The checksum command for the only selected download, as the list's menu gives it; a second
  // one for the same download opens no second window.
  void open(std::uint64_t id) {
    on_ui([&] {
      app.selection = {id};
      app::NoWindow none;
      app::run_action(app, app::Action{.kind = app::ActionKind::VerifyChecksum}, std::nullopt, none);
      app::run_action(app, app::Action{.kind = app::ActionKind::VerifyChecksum}, std::nullopt, none);
      EXPECT_EQ(std::ranges::count_if(app.slots->checksum_windows, [&](const auto& d) { return d.item_id == id; }), 1);
    });
  }

  using Script = std::function<void(ChecksumHost&)>;
};

class ChecksumWindow : public fixture::ScriptedWindowTest<app::App> {
 protected:
  ChecksumWindow() : ScriptedWindowTest("checksum-window") {}
  void run(const ChecksumHost::Script& script) {
    app::App app;
    const auto ran = fixture::run_scripted_window([&] { checksum::run_checksum_windows(app); },
                                                  [&](fixture::ScriptedFrame& ui) {
                                                    ChecksumHost host{{ui, app}};
                                                    script(host);
                                                  });
    ASSERT_TRUE(ran) << ran.error();
  }
  // A file of 3 MiB and a few bytes, not a whole number of the reader's pieces.
  fs::path sample_file() {
    const fs::path file = dir_ / "disk image.iso";
    std::ofstream out(file, std::ios::binary);
    for (std::uint32_t i = 0; i < 3 * 1048576 + 77; ++i) out.put(static_cast<char>((i * 2654435761U) >> 24));
    return file;
  }
  // What the system's tool prints for the file: its digest in hexadecimal.
  std::string tool_digest(const char* tool, const fs::path& file) {
    const std::string out = run_tool({std::string("/usr/bin/") + tool, file.string()});
    return out.substr(0, out.find(' '));
  }
  static bool shot(UiDriver& driver, const UiWindow& w, const std::string& name) {
    static fixture::Screenshots shots(ZD_CHECKSUM_ARTEFACTS);
    return shots.take(driver, w, name);
  }
  static bool gone(UiDriver& driver, std::string_view title) { return fixture::window_gone(driver, title); }
  static std::string box_name(std::string caption) {
    while (!caption.empty() && (caption.back() == ':' || caption.back() == ' ')) caption.pop_back();
    return caption;
  }
};

// Each algorithm's digest from the system's tool matches; one changed digit does not, and the row
// of the file's own digest shows what the tool printed. In English, Arabic and Japanese.
TEST_F(ChecksumWindow, FinishedFilesMatchTheToolsDigestsAndAMismatchShowsTheFilesOwn) {
  const fs::path file = sample_file();
  const struct {
    const char* tool;
    const char* algorithm;
    const char* prefix;  // how the checksum is pasted
    const char* language;
    bool dark;
  } kCases[] = {{"md5sum", "MD5", "", "en", false},          {"sha1sum", "SHA-1", "sha1:", "ar", false},
                {"sha256sum", "SHA-256", "SHA256=", "ja", false}, {"sha512sum", "SHA-512", "", "en", true},
                {"sha256sum", "SHA-256", "", "ar", true},      {"md5sum", "MD5", "md5:", "ja", true}};
  run([&](ChecksumHost& host) {
    UiDriver driver;
    for (const auto& c : kCases) {
      SCOPED_TRACE(fmt::format("{} {} {}", c.algorithm, c.language, c.dark ? "dark" : "light"));
      const std::string want = tool_digest(c.tool, file);
      ASSERT_FALSE(want.empty());
      host.on_ui([&] {
        theme::select_theme("classic");
        fixture::switch_look(c.language, c.dark);
      });
      const std::uint64_t id = host.add(file, true);
      host.open(id);
      const std::string title = host.tr("Verify checksum");
      const auto w = driver.wait_for_window(title);
      ASSERT_TRUE(w);
      const std::string box = box_name(host.tr(kLabel));
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, box, [](const UiNode& n) { return n.focused; }))
          << "the box has the focus";
      const auto verify = driver.wait_for_node(*w, NodeRole::button, host.tr("Verify"));
      ASSERT_TRUE(verify);
      EXPECT_FALSE(verify->enabled) << "nothing typed yet";

      // One digit changed: the file does not match, and its own digest is shown.
      std::string wrong = want;
      wrong[5] = wrong[5] == '0' ? '1' : '0';
      ASSERT_TRUE(driver.type_text(*w, std::string(c.prefix) + wrong));
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::text, host.with_algorithm("{algorithm} checksum", c.algorithm)));
      const auto close = driver.find_node(*w, NodeRole::button, host.tr("Close"));
      ASSERT_TRUE(close);
      ASSERT_TRUE(driver.send_key(*w, "Return"));
      EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::text, host.with_algorithm("The file does NOT match ({algorithm})", c.algorithm)));
      EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::text, want)) << "the file's own digest, as " << c.tool << " prints it";
      // The window grew by the row: Close stands 30 points lower.
      const auto lower = driver.wait_for_node(*w, NodeRole::button, host.tr("Close"),
                                              [&](const UiNode& n) { return n.rect.y >= close->rect.y + 29; });
      EXPECT_TRUE(lower);
      ASSERT_TRUE(shot(driver, *w, fmt::format("checksum-{}-{}-mismatch.png", c.language, c.dark ? "dark" : "light")));

      // The right digest, in upper case: it matches, and the row goes.
      const auto edit = driver.find_node(*w, NodeRole::edit, box);
      ASSERT_TRUE(edit);
      std::string upper = want;
      std::ranges::transform(upper, upper.begin(), [](char ch) { return static_cast<char>(std::toupper(ch)); });
      ASSERT_TRUE(driver.set_value(*w, *edit, std::string(c.prefix) + upper));
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::text, host.with_algorithm("{algorithm} checksum", c.algorithm)));
      EXPECT_FALSE(driver.find_node(*w, NodeRole::text, want)) << "the row went with the edit";
      // The window shrinks back one frame later; Verify is pressed where it then stands.
      const auto verify_again = driver.wait_for_node(*w, NodeRole::button, host.tr("Verify"), [&](const UiNode& n) {
        return n.enabled && n.rect.y < close->rect.y + 5;
      });
      ASSERT_TRUE(verify_again);
      ASSERT_TRUE(driver.press(*w, *verify_again));
      EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::text, host.with_algorithm("The file matches ({algorithm})", c.algorithm)));
      ASSERT_TRUE(shot(driver, *w, fmt::format("checksum-{}-{}-match.png", c.language, c.dark ? "dark" : "light")));

      // Closing after a check keeps the checksum with the download.
      ASSERT_TRUE(driver.press(*w, *driver.find_node(*w, NodeRole::button, host.tr("Close"))));
      ASSERT_TRUE(gone(driver, title));
      const auto saved = host.on_ui([&] { return app::find_entry(host.app, id)->item; });
      ASSERT_TRUE(saved.checksum);
      EXPECT_EQ(checksum::digest_hex(saved.checksum->value), want);
      EXPECT_EQ(verify::display_name(saved.checksum->algo), c.algorithm);
      ASSERT_FALSE(saved.log.empty());
      EXPECT_EQ(saved.log.back().text, host.with_algorithm("Expected checksum set ({algorithm})", c.algorithm));
      EXPECT_TRUE(host.on_ui([&] { return host.app.slots->checksum_windows.empty(); }));
    }
  });
}

// An unfinished download keeps the checksum for its end; a missing file fails the check; a check
// still running when the window closes is told in a notice once it ends.
TEST_F(ChecksumWindow, UnfinishedMissingAndClosedWhileChecking) {
  const fs::path fifo = dir_ / "slow.bin";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  run([&](ChecksumHost& host) {
    UiDriver driver;
    const std::string title = host.tr("Verify checksum");
    const std::string box = box_name(host.tr(kLabel));
    const std::string sha256 = std::string(64, 'a');

    // Unfinished: OK and Cancel; OK stores the checksum.
    const std::uint64_t later = host.add(dir_ / "later.zip", false);
    host.open(later);
    auto w = driver.wait_for_window(title);
    ASSERT_TRUE(w);
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Cancel"));
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, box, [](const UiNode& n) { return n.focused; }));
    ASSERT_TRUE(driver.type_text(*w, "sha256:" + sha256));
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::text, "SHA-256: checked when the download finishes"));
    ASSERT_TRUE(driver.press(*w, *driver.find_node(*w, NodeRole::button, "OK")));
    ASSERT_TRUE(gone(driver, title));
    EXPECT_EQ(host.on_ui([&] { return app::find_entry(host.app, later)->item.checksum; }),
              verify::parse_checksum(sha256));

    // Not a checksum: said in the status, Verify stays disabled.
    const std::uint64_t missing = host.add(dir_ / "gone.iso", true);
    host.open(missing);
    w = driver.wait_for_window(title);
    ASSERT_TRUE(w);
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, box, [](const UiNode& n) { return n.focused; }));
    ASSERT_TRUE(driver.type_text(*w, "12345"));
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::text, "Not a checksum this can read"));
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Verify", [](const UiNode& n) { return !n.enabled; }));
    // A file that is not there: the error, and Verify may be pressed again.
    ASSERT_TRUE(driver.set_value(*w, *driver.find_node(*w, NodeRole::edit, box), sha256));
    ASSERT_TRUE(driver.press(*w, *driver.wait_for_node(*w, NodeRole::button, "Verify", [](const UiNode& n) { return n.enabled; })));
    EXPECT_TRUE(fixture::wait_until([&] {
      for (const UiNode& n : driver.nodes(*w))
        if (n.role == NodeRole::text && n.name.starts_with("Cannot read the file: ") &&
            n.name.find("No such file or directory") != std::string::npos)
          return true;
      return false;
    }));
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Verify", [](const UiNode& n) { return n.enabled; }));
    ASSERT_TRUE(driver.send_key(*w, "Escape"));
    ASSERT_TRUE(gone(driver, title));

    // A file that keeps the worker reading (a pipe nobody writes yet): "Checking...", and Escape
    // closes the window with the checksum kept; the notice comes when the check ends.
    const std::uint64_t slow = host.add(fifo, true);
    host.open(slow);
    w = driver.wait_for_window(title);
    ASSERT_TRUE(w);
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, box, [](const UiNode& n) { return n.focused; }));
    const std::string empty_md5 = "d41d8cd98f00b204e9800998ecf8427e";
    ASSERT_TRUE(driver.type_text(*w, empty_md5));
    ASSERT_TRUE(driver.press(*w, *driver.wait_for_node(*w, NodeRole::button, "Verify", [](const UiNode& n) { return n.enabled; })));
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::text, "Checking..."));
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Verify", [](const UiNode& n) { return !n.enabled; }));
    ASSERT_TRUE(driver.send_key(*w, "Escape"));
    ASSERT_TRUE(gone(driver, title));
    EXPECT_EQ(host.on_ui([&] { return app::find_entry(host.app, slow)->item.checksum; }), verify::parse_checksum(empty_md5));
    EXPECT_TRUE(host.on_ui([&] { return host.app.slots->queued_notices.empty(); })) << "the check still runs";
    // The writer opens and closes the pipe: the worker reads an empty file, whose MD5 this is.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_TRUE(fixture::wait_until([&] { return host.on_ui([&] { return !host.app.slots->queued_notices.empty(); }); }));
    const app::Notice notice = host.on_ui([&] { return host.app.slots->queued_notices.back(); });
    EXPECT_EQ(notice.title, "Verify checksum");
    EXPECT_EQ(notice.text, "slow.bin: the file matches its checksum (MD5)");
  });
}

}  // namespace
