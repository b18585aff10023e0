// Opening with the system, and finished files that vanished.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "store/launch.h"
#include "store/tests/store_test_env.h"

TEST(Launch, FinishedFileGone) {
  const auto folder = zdtest::fresh_folder("gone");
  std::ofstream(folder / "here") << "x";
  using S = store::DownloadStatus;
  EXPECT_FALSE(launch::finished_file_gone(S::complete, folder / "here"));
  EXPECT_TRUE(launch::finished_file_gone(S::complete, folder / "deleted"));
  EXPECT_FALSE(launch::finished_file_gone(S::complete, folder / "no-folder" / "deleted"));
  EXPECT_FALSE(launch::finished_file_gone(S::stopped, folder / "deleted"));
}

TEST(Launch, OpenWithSystemPassesOneArgumentAndRefusesOptions) {
  const auto folder = zdtest::fresh_folder("open");
  const auto log = folder / "opened";
  const auto fake = folder / "xdg-open";
  std::ofstream(fake) << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << log.string() << "'\n";
  ::chmod(fake.c_str(), 0700);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  ::setenv("PATH", (folder.string() + ":" + path).c_str(), 1);

  // The shell creates the log before it writes the line: wait for the whole line.
  auto wait_for_line = [&log] {
    for (int i = 0; i < 500; ++i) {
      std::error_code ec;
      const auto size = std::filesystem::file_size(log, ec);
      if (!ec && size > 0) {
        std::ifstream in(log);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.ends_with('\n')) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  launch::open_with_system("--help");
  launch::open_path_with_system("-rf");
  wait_for_line();
  std::string first;
  {
    std::ifstream in(log);
    std::getline(in, first);
  }
  EXPECT_EQ(first, "1|" + (std::filesystem::current_path() / "-rf").string());
  std::filesystem::remove(log);
  launch::open_with_system("https://example.org/a b;$(touch x)");
  wait_for_line();
  ::setenv("PATH", path.c_str(), 1);
  std::ifstream in(log);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "1|https://example.org/a b;$(touch x)\n");

  EXPECT_TRUE(launch::may_open_outside_text("https://example.org/"));
  EXPECT_TRUE(launch::may_open_outside_text("/home/u/file.txt"));
  EXPECT_FALSE(launch::may_open_outside_text("-x"));
  EXPECT_FALSE(launch::may_open_outside_text("file:///etc/passwd"));
  EXPECT_FALSE(launch::may_open_outside_text("ftp://example.org/"));
  EXPECT_FALSE(launch::may_open_outside_text("relative/path"));
}
