// The desktop's opener and the real program: with the program registered as the .torrent handler,
// a .torrent file opened through GIO (the launcher desktop sessions use) reaches the running
// program, which lists its download.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/tests/desktop_home.h"
#include "platform/torrent_handler.h"
#include "testing/headless_program.h"

namespace {

namespace fs = std::filesystem;

class DesktopOpen : public platform_test::DesktopHome {};

TEST_F(DesktopOpen, ATorrentFileReachesTheRunningProgram) {
  const fs::path data = scratch() / "data";
  const fs::path downloads = scratch() / "downloads";
  const fixture::ScopedEnv data_env("VORQ_DATA_DIR", data.string());
  const fixture::ScopedEnv remote("VORQ_REMOTE", "off");
  const fixture::HeadlessProgram program(ZD_APP_PATH, data, downloads, scratch() / "headless.log");
  ASSERT_TRUE(program.wait_ready()) << program.log();

  const fs::path payload = scratch() / "pay load.bin";
  fixture::write_text_file(payload, std::string(70000, 'z'));
  const fs::path torrent = home() / "Downloads" / "my file.torrent";
  fs::create_directories(torrent.parent_path());
  const auto made = run({"mktorrent", "-o", torrent.string(), payload.string()});
  ASSERT_EQ(made.status, 0) << made.output;

  platform::set_torrent_association(true, ZD_APP_PATH);
  const auto opened = run({"gio", "open", torrent.string()});
  ASSERT_EQ(opened.status, 0) << opened.output;

  // The hand-off is answered once the download is saved in the list.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  std::string list;
  while (std::chrono::steady_clock::now() < deadline) {
    list = fixture::read_text_file(data / "downloads.json");
    if (list.find("Added from a torrent file") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_NE(list.find("Added from a torrent file"), std::string::npos) << program.log();
  EXPECT_NE(list.find("\"file_name\": \"pay load.bin\""), std::string::npos) << list;
  platform::set_torrent_association(false, ZD_APP_PATH);
}

}  // namespace
