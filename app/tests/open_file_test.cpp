// Downloaded files handed to the desktop through an opener the test records: a file that is there
// is opened, a file that is gone gets the moved-or-deleted notice and nothing is opened, the
// desktop's failure becomes the "could not be opened" notice; showing a file selects it in the
// file manager, a deleted file opens its folder (a folder the desktop can't open gets the notice),
// and nothing happens when the folder is gone too.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/files/open_file.h"
#include "platform/file_opener.h"
#include "testing/child_process.h"
#include "testing/private_bus.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"
#include "texts/tests/texts_env.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Recorder {
  std::mutex lock;
  std::vector<std::string> calls;
  bool fail_open = false;
  void note(std::string call) {
    std::lock_guard l(lock);
    calls.push_back(std::move(call));
  }
  std::vector<std::string> seen() {
    std::lock_guard l(lock);
    return calls;
  }
};

class OpenFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::set_opener_for_tests(platform::Opener{
        .open = [this](const fs::path& p) -> std::expected<void, std::string> {
          recorder_.note("open " + p.string());
          if (recorder_.fail_open) return std::unexpected(std::string("no program for this type"));
          return {};
        },
        .open_with = [this](const fs::path& p) -> std::expected<void, std::string> {
          recorder_.note("open-with " + p.string());
          return {};
        },
        .show_item = [this](const fs::path& p) -> std::expected<void, std::string> {
          recorder_.note("show " + p.string());
          return {};
        }});
  }
  void TearDown() override { platform::set_opener_for_tests(std::nullopt); }

  // The calls once `count` were made (the opener runs on a thread of its own).
  std::vector<std::string> calls(std::size_t count) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (recorder_.seen().size() < count && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
    return recorder_.seen();
  }

  fixture::TempFolder folder_{"zd-open-files"};
  Recorder recorder_;
};

TEST_F(OpenFiles, OpeningAFileThatIsThereOrGone) {
  app::App app;
  const fs::path there = folder_.path() / "report.pdf";
  fixture::write_text_file(there, "pdf");
  EXPECT_TRUE(app::open_downloaded_file(app, there));
  EXPECT_EQ(calls(1), std::vector<std::string>{"open " + there.string()});
  app::take_open_notices(app);
  EXPECT_TRUE(app.slots->queued_notices.empty());

  const fs::path gone = folder_.path() / "moved.zip";
  EXPECT_FALSE(app::open_downloaded_file(app, gone));
  ASSERT_EQ(app.slots->queued_notices.size(), 1u);
  EXPECT_EQ(app.slots->queued_notices[0].title, "Open");
  EXPECT_NE(app.slots->queued_notices[0].text.find("moved.zip"), std::string::npos);
  EXPECT_NE(app.slots->queued_notices[0].text.find("is no longer where it was saved"), std::string::npos);
  EXPECT_EQ(calls(1).size(), 1u) << "nothing opened for the file that is gone";

  recorder_.fail_open = true;
  app.slots->queued_notices.clear();
  EXPECT_TRUE(app::open_downloaded_file(app, there));
  (void)calls(2);
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (app.slots->queued_notices.empty() && std::chrono::steady_clock::now() < end) {
    app::take_open_notices(app);
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(app.slots->queued_notices.size(), 1u);
  EXPECT_NE(app.slots->queued_notices[0].text.find("could not be opened: no program for this type"), std::string::npos)
      << app.slots->queued_notices[0].text;
}

TEST_F(OpenFiles, ShowingAFileInItsFolder) {
  const fs::path there = folder_.path() / "a.iso";
  fixture::write_text_file(there, "iso");
  app::show_in_file_manager_or_folder(there);
  EXPECT_EQ(calls(1), std::vector<std::string>{"show " + there.string()});
  app::show_in_file_manager_or_folder(folder_.path() / "deleted.iso");
  EXPECT_EQ(calls(2).back(), "open " + folder_.path().string());
  app::show_in_file_manager_or_folder(folder_.path() / "gone" / "deleted.iso");
  app::open_with_dialog(there);
  const auto seen = calls(3);
  EXPECT_EQ(seen.back(), "open-with " + there.string());
  for (const auto& call : seen) EXPECT_EQ(call.find("gone"), std::string::npos) << call;

  app::App app;
  recorder_.fail_open = true;
  app::show_in_file_manager_or_folder(folder_.path() / "deleted.iso");
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (app.slots->queued_notices.empty() && std::chrono::steady_clock::now() < end) {
    app::take_open_notices(app);
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(app.slots->queued_notices.size(), 1u);
  const std::string told = app.slots->queued_notices[0].text;
  EXPECT_NE(told.find(folder_.path().filename().string()), std::string::npos) << told;
  EXPECT_TRUE(told.ends_with(" could not be opened: no program for this type")) << told;
}

// The desktop's own reason (xdg-open's exit code, with no portal on the bus) reads in the UI
// language in the notice, as the sentence around it does.
TEST(OpenFileReasons, TheDesktopsReasonIsInTheUiLanguage) {
  fixture::PrivateBus bus;
  if (!bus.ok()) GTEST_SKIP() << "no dbus-daemon";
  fixture::TempFolder folder("zd-open-reason");
  const fs::path bin = folder.path() / "bin";
  fs::create_directories(bin);
  fixture::write_text_file(bin / "xdg-open", "#!/bin/sh\nexit 3\n");
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const fixture::ScopedEnv path("PATH", bin.string() + ":" + std::getenv("PATH"));
  platform::set_opener_for_tests(std::nullopt);
  zdtest::use_language("fr");
  app::App app;
  app::show_in_file_manager_or_folder(folder.path() / "deleted.iso");  // the folder goes to xdg-open
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (app.slots->queued_notices.empty() && std::chrono::steady_clock::now() < end) {
    app::take_open_notices(app);
    std::this_thread::sleep_for(5ms);
  }
  zdtest::use_language("en");
  ASSERT_EQ(app.slots->queued_notices.size(), 1u);
  const std::string told = app.slots->queued_notices[0].text;
  EXPECT_TRUE(told.starts_with("Impossible d'ouvrir ")) << told;
  EXPECT_TRUE(told.ends_with("aucun programme de cet ordinateur ne l’ouvre")) << told;
}

}  // namespace
