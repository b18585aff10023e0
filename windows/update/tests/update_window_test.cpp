// The check-for-updates window on a private X server, run as the main window's dialog pass runs
// it, against a release feed on a local nginx: the latest version, a failed check and Retry, a
// newer release with its notes, a checksum list signed by another key refused with its text, the
// signed release downloaded, checked and applied to a copy in a temporary prefix whose updated
// program is started, a packaged copy told to use its package manager, and the check box's
// setting. Texts and buttons are read from the node table; screenshots of the release in English,
// Arabic and Japanese, light and dark, go to the artefacts folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "testing/scripted_window_test.h"
#include "testing/window_test.h"
#include "app/actions/action_window.h"
#include "app/actions/run_action.h"
#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/updates/update_dialog.h"
#include "texts/language_digits.h"
#include "texts/regional.h"
#include "texts/ui_language.h"
#include "core/runtime.h"
#include "i18n/placeholders.h"
#include "testing/child_process.h"
#include "testing/nginx.h"
#include "testing/scoped_env.h"
#include "testing/ui_driver.h"
#include "tools/tests/tool_fixtures.h"
#include "ui/text/ui_translation.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/theme_selection.h"
#include "ui/tests/x_window_test.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "windows/update/update_window.h"

namespace {

using namespace fixture::ui_names;

constexpr std::string_view kNotes = "## Fixes\n- Faster starts\n- Fewer [crashes](https://x/c)\nwith **bold** words";
constexpr std::string_view kShownNotes = "Fixes\n\u2022 Faster starts\n\u2022 Fewer crashes with bold words";

// Sample translations in each script (no translation ships with the program yet).
constexpr std::string_view kUpdateArabic =
    "@id\tlanguage.name\tالعربية\n"
    "\tCheck for updates\tالتحقق من وجود تحديثات\n"
    "\tZaro Download {version} is available (released {date}).\tيتوفر Zaro Download {version} (صدر في {date}).\n"
    "\tYou have version {version}.\tلديك الإصدار {version}.\n"
    "\tWhat's new:\tما الجديد:\n"
    "\tUpdate now\tحدّث الآن\n"
    "\tLater\tلاحقاً\n"
    "\tCheck for updates at every start\tالتحقق من التحديثات عند كل تشغيل\n";
constexpr std::string_view kUpdateJapanese =
    "@id\tlanguage.name\t日本語\n"
    "\tCheck for updates\t更新の確認\n"
    "\tZaro Download {version} is available (released {date}).\tZaro Download {version} を利用できます（{date} 公開）。\n"
    "\tYou have version {version}.\t現在のバージョンは {version} です。\n"
    "\tWhat's new:\t新機能:\n"
    "\tUpdate now\t今すぐ更新\n"
    "\tLater\t後で\n"
    "\tCheck for updates at every start\t起動するたびに更新を確認する\n";

// Installed when the tests start (fixture::SampleLanguages).
const fixture::SampleLanguages kUpdateSamples({{"ar", kUpdateArabic}, {"ja", kUpdateJapanese}});
using fixture::use_language;

// The script's side of the main window, whose frames run the update window as the main window's
// dialog pass does, over an App on a runtime of the test's.
struct UpdateHost : fixture::WindowScript<app::App> {
  std::string filled(std::string_view english, const intl::PlaceholderValues& values) {
    return on_ui([&] { return intl::fill_placeholders(i18n::tr(english), values); });
  }
  // The Help menu's command; a second one while the window is open changes nothing.
  void check_for_updates() {
    on_ui([&] {
      app::NoWindow none;
      app::run_action(app, app::Action{.kind = app::ActionKind::CheckUpdates}, std::nullopt, none);
      app::run_action(app, app::Action{.kind = app::ActionKind::CheckUpdates}, std::nullopt, none);
    });
  }
  using Script = std::function<void(UpdateHost&)>;
};

class UpdateWindow : public fixture::ScriptedWindowTest<app::App> {
 protected:
  UpdateWindow() : ScriptedWindowTest("update-window") {}
  void run(const UpdateHost::Script& script) {
    app::App app;
    app.runtime = &runtime_;
    app.wake = [] { window::wake_ui(); };
    const auto ran = fixture::run_scripted_window([&] { updatedlg::run_update_window(app); },
                                                  [&](fixture::ScriptedFrame& ui) {
                                                    UpdateHost host{{ui, app}};
                                                    script(host);
                                                  });
    ASSERT_TRUE(ran) << ran.error();
  }
  void put(const std::string& path, const std::string& body) {
    fs::create_directories((nginx_.root() / path).parent_path());
    fixture::write_text_file(nginx_.root() / path, body);
  }
  std::string feed(const std::vector<std::string>& files) const {
    std::string assets;
    for (const auto& name : files) {
      if (!assets.empty()) assets += ",";
      assets += R"({"name": ")" + name + R"(", "browser_download_url": ")" + nginx_.url("/rel/" + name) + R"("})";
    }
    std::string notes;
    for (const char c : kNotes) notes += c == '\n' ? std::string("\\n") : std::string(1, c);
    return R"({"tag_name": "v0.6.0", "published_at": "2026-12-01T08:00:00Z", "body": ")" + notes +
           R"(", "html_url": ")" + nginx_.url("/page") + R"(", "assets": [)" + assets + "]}";
  }
  static bool shot(UiDriver& driver, const UiWindow& w, const std::string& name) {
    static fixture::Screenshots shots(ZD_UPDATE_ARTEFACTS);
    return shots.take(driver, w, name);
  }
  static bool gone(UiDriver& driver, std::string_view title) { return fixture::window_gone(driver, title); }
  // The text node whose shown text is `text` (the notes' area records it whole).
  static bool shows(UiDriver& driver, const UiWindow& w, std::string_view text) {
    return fixture::wait_until([&] {
      return std::ranges::any_of(driver.nodes(w), [&](const UiNode& n) {
        return n.role == NodeRole::text && (n.name == text || n.text == text);
      });
    });
  }

  fixture::NginxServer nginx_{fixture::NginxServer::Options{.server_extra = "location = /broken { return 500; }\n"}};
  rt::Runtime runtime_{rt::Runtime::Options{.workers = 2, .blocking_threads = 4}};
};

TEST_F(UpdateWindow, ChecksReleasesAndUpdatesACopyInATemporaryPrefix) {
  // The copy in a temporary prefix; the release's front program records how it was started.
  const fs::path bin = dir_ / "prefix" / "bin";
  fs::create_directories(bin);
  fixture::write_text_file(bin / "zarodownload", "old front");
  const fs::path started = dir_ / "started-with";
  const fs::path release = dir_ / "release" / "zarodownload-0.6.0";
  fs::create_directories(release);
  tools_fixture::write_script(release / "zarodownload", "echo \"$@\" > '" + started.string() + "'\n");
  fixture::write_text_file(release / "zarodownload-app", "new app");
  const std::string name = "ZaroDownload-0.6.0-linux-x86_64.tar.gz";
  fs::create_directories(nginx_.root() / "rel");
  ASSERT_EQ(fixture::run_child({"/usr/bin/tar", "-czf", (nginx_.root() / "rel" / name).string(), "-C",
                                (dir_ / "release").string(), "zarodownload-0.6.0"},
                               dir_ / "tar.log", ""),
            0);
  const tools_fixture::Signer publisher("publisher");
  const tools_fixture::Signer stranger("stranger");
  const std::string sums =
      tools_fixture::sha256_hex(fixture::read_text_file(nginx_.root() / "rel" / name)) + "  " + name + "\n";
  put("rel/SHA256SUMS.txt", sums);
  put("rel/SHA256SUMS.txt.sig", publisher.sign(sums));
  put("same", R"({"tag_name": "0.5.2", "assets": []})");
  put("newer", feed({"SHA256SUMS.txt", "SHA256SUMS.txt.sig", name}));
  const fixture::ScopedEnv address("VORQ_UPDATE_FEED", nginx_.url("/same"));
  const regional::Choice regional_before = regional::current();
  regional::apply({.custom = true, .order = settings::DateOrder::dmy, .clock24 = true, .week_start = 1});

  run([&](UpdateHost& host) {
    UiDriver driver;
    host.on_ui([&] {
      host.app.slots->updates.install_kind = tools::InstallKind::TarGz;
      host.app.slots->updates.verifier = tools_update::verifier_for_key(stranger.public_key());
      host.app.slots->updates.place = updates::ApplyPlace{.program = bin / "zarodownload", .updates_folder = dir_ / "updates"};
    });

    // The latest version: the 96-point window, OK, and the check box bound to the setting.
    host.check_for_updates();
    auto w = driver.wait_for_window("Check for updates");
    ASSERT_TRUE(w);
    ASSERT_TRUE(shows(driver, *w, "You have the latest version of Zaro Download (0.5.2)."));
    const auto box = driver.wait_for_node(*w, NodeRole::check_box, "Check for updates at every start");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->checked, std::optional<bool>(true));
    ASSERT_TRUE(driver.press(*w, *box));
    ASSERT_TRUE(fixture::wait_until([&] { return host.on_ui([&] { return !host.app.settings.update_check && host.app.dirty; }); }));
    ASSERT_TRUE(driver.press(*w, *driver.wait_for_node(*w, NodeRole::button, "OK")));
    ASSERT_TRUE(gone(driver, "Check for updates"));

    // A failed check: its text, Retry and OK; Retry asks again and finds the release.
    ::setenv("VORQ_UPDATE_FEED", nginx_.url("/broken").c_str(), 1);
    host.check_for_updates();
    w = driver.wait_for_window("Check for updates");
    ASSERT_TRUE(w);
    ASSERT_TRUE(shows(driver, *w, "Updates could not be checked: the server answered 500 for " + nginx_.url("/broken")));
    const auto retry = driver.wait_for_node(*w, NodeRole::button, "Retry");
    ASSERT_TRUE(retry);
    EXPECT_TRUE(retry->is_default);
    ::setenv("VORQ_UPDATE_FEED", nginx_.url("/newer").c_str(), 1);
    ASSERT_TRUE(driver.press(*w, *retry));
    // The release's day in the user's date form.
    ASSERT_TRUE(shows(driver, *w, "Zaro Download 0.6.0 is available (released 01/12/2026)."));
    EXPECT_TRUE(shows(driver, *w, "You have version 0.5.2."));
    EXPECT_TRUE(shows(driver, *w, std::string(kShownNotes)));
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Later"));
    auto update_now = driver.wait_for_node(*w, NodeRole::button, "Update now");
    ASSERT_TRUE(update_now);
    EXPECT_TRUE(update_now->is_default);

    // Signed by another key: refused with its text, and "Download" offered instead.
    ASSERT_TRUE(driver.press(*w, *update_now));
    ASSERT_TRUE(shows(driver, *w,
                      "The update couldn't be installed: the release's checksum list is not signed by its publisher's key"));
    auto download = driver.wait_for_node(*w, NodeRole::button, "Download");
    EXPECT_TRUE(download);
    EXPECT_EQ(fixture::read_text_file(bin / "zarodownload"), "old front");
    ASSERT_TRUE(shot(driver, *w, "update-en-refused.png"));
    // The feed's page is no page of the project's site: nothing is opened, and the window says so.
    if (download) {
      ASSERT_TRUE(driver.press(*w, *download));
      EXPECT_TRUE(shows(driver, *w, "The release's page isn't on the project's own site, so it wasn't opened."));
      // Whole, on a line of its own above the buttons: beside them it was cut to the room they
      // left, the rest in a tooltip that the keyboard never shows.
      const auto note =
          driver.find_node(*w, NodeRole::text, "The release's page isn't on the project's own site, so it wasn't opened.");
      const auto later = driver.wait_for_node(*w, NodeRole::button, "Later", [&](const UiNode& n) {
        return note && n.rect.y >= note->rect.y + note->rect.height;
      });
      EXPECT_TRUE(note && later) << "the message is not above the buttons";
      EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::check_box, "Check for updates at every start"))
          << "the check box stays beside the buttons";
    }
    ASSERT_TRUE(driver.send_key(*w, "Escape"));
    ASSERT_TRUE(gone(driver, "Check for updates"));

    // The release key's signature: downloaded, checked, applied; the updated program is started
    // with "/updated" and the App asked to exit.
    host.on_ui([&] { host.app.slots->updates.verifier = tools_update::verifier_for_key(publisher.public_key()); });
    host.check_for_updates();
    w = driver.wait_for_window("Check for updates");
    ASSERT_TRUE(w);
    update_now = driver.wait_for_node(*w, NodeRole::button, "Update now");
    ASSERT_TRUE(update_now);
    ASSERT_TRUE(driver.press(*w, *update_now));
    ASSERT_TRUE(gone(driver, "Check for updates"));
    EXPECT_TRUE(host.on_ui([&] { return host.app.exit_requested && !host.app.slots->updates.dialog; }));
    ASSERT_TRUE(fixture::wait_until([&] { return fs::exists(started) && fs::file_size(started) > 0; }));
    EXPECT_EQ(fixture::read_text_file(started), "/updated\n");
    EXPECT_EQ(fixture::read_text_file(bin / "zarodownload-app"), "new app");
    EXPECT_EQ(fixture::read_text_file(bin / "zarodownload.old"), "old front");

    // A packaged copy: only OK, and where its updates come from.
    host.on_ui([&] {
      host.app.exit_requested = false;
      host.app.slots->updates.install_kind = tools::InstallKind::Deb;
    });
    host.check_for_updates();
    w = driver.wait_for_window("Check for updates");
    ASSERT_TRUE(w);
    ASSERT_TRUE(shows(driver, *w, "You have version 0.5.2, from your system's package manager: update it there."));
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, "OK"));
    EXPECT_FALSE(driver.find_node(*w, NodeRole::button, "Update now"));
    ASSERT_TRUE(shot(driver, *w, "update-en-packaged.png"));
    ASSERT_TRUE(driver.send_key(*w, "Return"));
    ASSERT_TRUE(gone(driver, "Check for updates"));

    // Opened by the automatic check with its release: shown, and brought forward once it exists.
    host.on_ui([&] {
      updates::UpdateDialog found;
      found.check.kind = updates::UpdateCheck::Kind::available;
      found.check.release.version = "0.6.0";
      found.check.release.date = "2026-12-01";
      found.raise = true;
      host.app.slots->updates.dialog = std::move(found);
    });
    w = driver.wait_for_window("Check for updates");
    ASSERT_TRUE(w);
    // The release's day in the user's date form.
    ASSERT_TRUE(shows(driver, *w, "Zaro Download 0.6.0 is available (released 01/12/2026)."));
    ASSERT_TRUE(fixture::wait_until([&] { return host.on_ui([&] { return host.app.slots->updates.dialog && !host.app.slots->updates.dialog->raise; }); }));
    ASSERT_TRUE(driver.send_key(*w, "Escape"));
    ASSERT_TRUE(gone(driver, "Check for updates"));

    // The release in each script and look.
    host.on_ui([&] { host.app.slots->updates.install_kind = tools::InstallKind::TarGz; });
    for (const char* language : {"en", "ar", "ja"}) {
      for (const bool dark : {false, true}) {
        SCOPED_TRACE(fmt::format("{} {}", language, dark ? "dark" : "light"));
        host.on_ui([&] {
          theme::select_theme("classic");
          fixture::switch_look(language, dark);
        });
        host.check_for_updates();
        const std::string title = host.tr("Check for updates");
        w = driver.wait_for_window(title);
        ASSERT_TRUE(w);
        // The version and the day in the language's digits.
        const auto [version, day] = host.on_ui([] {
          return std::pair{i18n::in_language_digits("0.6.0"), i18n::in_language_digits("01/12/2026")};
        });
        ASSERT_TRUE(shows(driver, *w,
                          host.filled("Zaro Download {version} is available (released {date}).",
                                      {{"version", version}, {"date", day}})));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::button, host.tr("Update now")));
        ASSERT_TRUE(shot(driver, *w, fmt::format("update-{}-{}.png", language, dark ? "dark" : "light")));
        ASSERT_TRUE(driver.press(*w, *driver.wait_for_node(*w, NodeRole::button, host.tr("Later"))));
        ASSERT_TRUE(gone(driver, title));
      }
    }
  });
  regional::apply(regional_before);
}

}  // namespace
