// The offer to fetch the video helpers in a small host on a private X server, against a release
// service of the test's own on nginx (a yt-dlp release signed by a key made for the test) and a
// system ffmpeg of the test's own: the offer opens once, a release that is not signed fails with
// Try again and leaves ffmpeg untried, Try again after the release is fixed installs yt-dlp (the
// program runs) and takes the system's ffmpeg, and Enter closes. Screenshots in English, Arabic
// and Japanese, light and dark. The status rules as a table besides.
#include <gtest/gtest.h>

#include "testing/scoped_env.h"

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/helpers/helpers_prompt.h"
#include "app/slots/window_slots.h"
#include "core/runtime.h"
#include "testing/app_host.h"
#include "windows/helpers/tests/sample_languages.h"
#include "testing/nginx.h"
#include "testing/ui_driver.h"
#include "testing/window_test.h"
#include "tools/registry/registry.h"
#include "tools/tests/tool_fixtures.h"
#include "tools/update/signature.h"
#include "ui/tests/x_window_test.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "windows/helpers/helpers_offer_window.h"

namespace helpers_offer_window_test {

using namespace fixture::ui_names;
using fixture::AppHost;

using helpers_samples::use_language;

// Checks app::helpers_status as a plain function of a job and the current file's fraction, with no
// window or download.
TEST(HelpersStatus, TextToneAndBarFollowTheJob) {
  use_language("en");  // the sample catalogue goes in before anything translates
  using Tone = app::HelpersStatus::Tone;
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> installed;
    std::optional<std::pair<std::string, std::string>> failed;
    std::optional<app::HelpersJob::Current> current;
    bool done;
    // Share of the current file that has arrived; empty when the size is unknown or no file is
    // under way, and the text then shows 0% for a current file.
    std::optional<double> fraction;
    std::string text;
    Tone tone;
    // Progress over all programs, not just the current file: one installed and the second of two
    // at 0.5 gives (1 + 0.5) / 2 = 0.75.
    double bar;
  };
  // The rows pin the edges too: 0.379 is cut to 37%, not rounded to 38%, a fraction of 1.0 reads
  // "Checking" instead of 100%, and a failure keeps the bar at what was installed before it.
  const Case kCases[] = {
      {"not begun", {}, {}, {}, false, {}, "Starting...", Tone::text, 0},
      {"one of one at 37.9%", {}, {}, app::HelpersJob::Current{"ffmpeg", 1, 1}, false, 0.379,
       "Downloading ffmpeg (1 of 1)... 37%", Tone::text, 0.379},
      {"second of two half way", {{"yt-dlp", "2025.01.15"}}, {}, app::HelpersJob::Current{"ffmpeg", 2, 2}, false, 0.5,
       "Downloading ffmpeg (2 of 2)... 50%", Tone::text, 0.75},
      {"size unknown", {}, {}, app::HelpersJob::Current{"yt-dlp", 1, 2}, false, {}, "Downloading yt-dlp (1 of 2)... 0%",
       Tone::text, 0},
      {"file complete: checked", {{"yt-dlp", "1"}}, {}, app::HelpersJob::Current{"ffmpeg", 2, 2}, false, 1.0,
       "Checking ffmpeg (2 of 2)...", Tone::text, 1},
      {"second failed", {{"yt-dlp", "1"}}, std::pair<std::string, std::string>{"ffmpeg", "network: refused"}, {}, true,
       {}, "ffmpeg could not be downloaded: network: refused", Tone::error, 0.5},
      {"first failed", {}, std::pair<std::string, std::string>{"yt-dlp", "bad"}, {}, true, {},
       "yt-dlp could not be downloaded: bad", Tone::error, 0},
      {"both done", {{"yt-dlp", "2025.01.15"}, {"ffmpeg", "system"}}, {}, {}, true, {},
       "Ready: yt-dlp 2025.01.15, ffmpeg system", Tone::success, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    app::HelpersJob job;
    job.installed = c.installed;
    job.failed = c.failed;
    job.current = c.current;
    job.done = c.done;
    const app::HelpersStatus status = app::helpers_status(job, c.fraction);
    EXPECT_EQ(status.text, c.text);
    EXPECT_EQ(status.tone, c.tone);
    // The bar is a computed double, so it is compared within a tolerance and not for equality.
    EXPECT_NEAR(status.bar, c.bar, 1e-9);
  }
}

// Gives the test a release service, a publisher's key and an empty PATH. The service and the key
// are built with the fixture object; PATH and the environment variable change only in SetUp, once
// the base has decided that the test can run.
class HelpersOfferWindow : public zdtest::XWindowTest<> {
 protected:
  HelpersOfferWindow() : XWindowTest("helpers-offer", true) {}
  void SetUp() override {
    XWindowTest::SetUp();
    // A skip in the base SetUp only returns from that function, so it has to be asked for here
    // before going on.
    if (IsSkipped()) return;
    setenv("VORQ_TEST_HELPERS", "1", 1);
    path_.emplace(dir_);
  }
  std::optional<fixture::EmptyPath> path_;  // no program of the computer's is found
  // GoogleTest runs this after a skipped SetUp as well; removing a variable that was never set
  // does no harm.
  void TearDown() override {
    unsetenv("VORQ_TEST_HELPERS");
    use_language("en");
    XWindowTest::TearDown();
  }

  // The path is relative to the server's root and may name folders that don't exist yet. An
  // existing file is replaced, which lets a release be published again under the same addresses.
  void put(const std::string& path, const std::string& bytes) {
    fs::create_directories((nginx_.root() / path).parent_path());
    fixture::write_text_file(nginx_.root() / path, bytes);
  }
  // A yt-dlp release on the service; `signed_by_publisher` false: signed by a stranger.
  void publish_ytdlp(const std::string& tag, bool signed_by_publisher) {
    // The packed program is a shell script that prints the tag, so running it after the install
    // answers with the release's version.
    const std::string archive = tools_fixture::make_archive(
        "zip", {{"yt-dlp_linux", "#!/bin/sh\necho " + tag + "\n", 0755},
                {"_internal/", "", 0755, true},
                {"_internal/base_library.zip", "library"}});
    // One line in the form sha256sum writes for binary files: hash, space, asterisk, file name.
    // The hash is right in both variants, so only the signature can make the release fail.
    const std::string list = tools_fixture::sha256_hex(archive) + " *yt-dlp_linux.zip\n";
    const auto asset = [&](const std::string& name) {
      return nlohmann::json{{"name", name}, {"browser_download_url", nginx_.url("/dl/" + name)}};
    };
    put("ytdlp/latest", nlohmann::json{{"tag_name", tag},
                                       {"assets", {asset("yt-dlp_linux.zip"), asset("SHA2-256SUMS"),
                                                   asset("SHA2-256SUMS.sig")}}}
                            .dump());
    put("dl/yt-dlp_linux.zip", archive);
    put("dl/SHA2-256SUMS", list);
    // The signature covers exactly the bytes of the list served above; a change to the list needs
    // a new signature.
    put("dl/SHA2-256SUMS.sig", signed_by_publisher ? publisher_.sign(list) : tools_fixture::Signer("stranger").sign(list));
  }

  fixture::NginxServer nginx_;
  // One key for the whole test: the verifier made from it at the start must still accept the list
  // signed for the second publishing.
  tools_fixture::Signer publisher_{"publisher"};
};

// Takes one offer window through its whole life: four looks, a failed download, a successful
// second try, and closing. The first lambda runs the offer on the UI side, the second drives it
// from outside and reaches the app's state through host.on_ui.
TEST_F(HelpersOfferWindow, OfferedOnceFailsWithTryAgainThenInstallsInThreeLanguages) {
  use_language("en");
  const fs::path artefacts(ZD_HELPERS_ARTEFACTS);
  fs::create_directories(artefacts);
  tools_install::ReleaseSources sources;
  sources.ytdlp_latest = nginx_.url("/ytdlp/latest");
  // Nothing is published under this address; ffmpeg is to come from the system_programs folder set
  // below.
  sources.ffmpeg_releases = nginx_.url("/ffmpeg/releases");
  sources.ytdlp_key = tools_update::verifier_for_key(publisher_.public_key());
  sources.system_programs = dir_ / "system";
  tools_fixture::write_script(*sources.system_programs / "ffmpeg", "echo 'ffmpeg version 5.1.4 test build'\n");
  publish_ytdlp("2025.01.15", false);
  const fs::path tools = dir_ / "tools";

  // Declared outside the host because the app holds a plain pointer to it, so it must outlive
  // run_app_host.
  rt::Runtime runtime(rt::Runtime::Options{.workers = 2, .blocking_threads = 4});
  const bool dark_before = theme::exchange_dark_mode(false);
  fixture::run_app_host(
      [&](app::App& a) {
        helpers::run_helpers_offer(a);
        // The prompt exists only while the offer is open, hence the test for it. Its sources are
        // set right after the offer has run, so they are in place before the driver can press the
        // download button.
        if (a.slots->helpers_prompt) a.slots->helpers_prompt->sources = sources;
      },
      [&](AppHost& host) {
        UiDriver driver;
        host.on_ui([&] {
          host.app.runtime = &runtime;
          host.app.settings.language_asked = true;
        });
        // Matches by the start of the text, so callers may leave out an ending they don't fix. The
        // long limit leaves time for a download and an install.
        const auto text_node = [&](const fixture::UiWindow& w, const std::string& starts) {
          return fixture::wait_for_node_starting(driver, w, NodeRole::text, starts, 60s);
        };
        // Waits until the window has drawn three frames more than at the call, say 15 after 12, so
        // that the picture shows the new look and not the frame before the switch.
        const auto shoot = [&](const fixture::UiWindow& w, const std::string& name) {
          const std::string title = w.title;
          std::uint64_t seen = 0;
          for (const auto& o : driver.windows())
            if (o.title == title) seen = o.frames;
          fixture::wait_until([&] {
            for (const auto& o : driver.windows())
              if (o.title == title && o.frames >= seen + 3) return true;
            return false;
          }, 20s);
          EXPECT_TRUE(driver.screenshot(w, artefacts / (name + ".png"))) << name;
        };

        struct Look {
          const char* language;
          bool dark;
        };
        // Light English comes last because all the later steps look for English texts and save
        // their pictures as light ones.
        for (const Look look : {Look{"ar", false}, Look{"ja", false}, Look{"en", true}, Look{"en", false}}) {
          SCOPED_TRACE(look.language);
          host.on_ui([&] {
            use_language(look.language);
            theme::exchange_dark_mode(look.dark);
            fixture::restyle_windows();
          });
          // The title is translated too, so the window is looked up again under its new name after
          // each switch.
          const auto w = driver.wait_for_window(host.tr("Get ready for video downloads"));
          ASSERT_TRUE(w);
          ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::button, host.tr("Yes, download them (recommended)")));
          shoot(*w, fmt::format("helpers-offer-{}-{}", look.language, look.dark ? "dark" : "light"));
        }
        // Both are already set while the offer is open and before a button is pressed, so the
        // offer counts as made whatever the user answers.
        EXPECT_TRUE(host.on_ui([&] { return host.app.settings.helpers_asked && host.app.dirty; }));

        const auto w = driver.wait_for_window("Get ready for video downloads");
        ASSERT_TRUE(w);
        // The release is not signed by its publisher: yt-dlp fails and ffmpeg is never tried.
        ASSERT_TRUE(driver.press(*w, *driver.wait_for_node(*w, NodeRole::button, "Yes, download them (recommended)")));
        ASSERT_TRUE(text_node(*w, "yt-dlp could not be downloaded: the release's checksum list is not signed"));
        ASSERT_TRUE(text_node(*w, "Check your connection, then try again"));
        const auto again = driver.wait_for_node(*w, NodeRole::button, "Try again");
        ASSERT_TRUE(again);
        EXPECT_FALSE(tools::installed_ytdlp(tools));
        EXPECT_FALSE(tools::installed_ffmpeg(tools)) << "the second program is not tried after the first failed";
        shoot(*w, "helpers-offer-failed-en-light");

        // Fixed, and tried again: both programs, yt-dlp first.
        publish_ytdlp("2025.01.15", true);
        ASSERT_TRUE(driver.press(*w, *again));
        // The ffmpeg version is left out of the expected start; only that of yt-dlp is fixed here.
        const auto ready = text_node(*w, "Ready: yt-dlp 2025.01.15, ffmpeg ");
        ASSERT_TRUE(ready);
        ASSERT_TRUE(text_node(*w, "All set: on a page with a video"));
        const auto ytdlp = tools::installed_ytdlp(tools);
        ASSERT_TRUE(ytdlp);
        EXPECT_EQ(ytdlp->version, "2025.01.15");
        // The folder is named by the release's tag and the file by its entry in the archive.
        EXPECT_EQ(ytdlp->exe, tools / "yt-dlp" / "2025.01.15" / "yt-dlp_linux");
        EXPECT_TRUE(tools::installed_ffmpeg(tools));
        EXPECT_FALSE(driver.find_node(*w, NodeRole::button, "Try again"));
        shoot(*w, "helpers-offer-ready-en-light");

        // Enter closes; the offer does not come back.
        ASSERT_TRUE(driver.send_key(*w, "Return"));
        ASSERT_TRUE(fixture::wait_until([&] { return host.on_ui([&] { return !host.app.slots->helpers_prompt; }); }, 20s));
        // One look could come before the frame that would open the offer again, so it looks
        // several times.
        for (int i = 0; i < 5; ++i) EXPECT_FALSE(host.on_ui([&] { return host.app.slots->helpers_prompt.has_value(); }));
        host.on_ui([] { theme::exchange_dark_mode(false); });
      });
  // A failed ASSERT inside the lambda leaves only the lambda, so the shutdown and the restored
  // theme below are reached in that case too. The runtime stops after the host has returned.
  runtime.shutdown();
  theme::exchange_dark_mode(dark_before);
}

}  // namespace helpers_offer_window_test
