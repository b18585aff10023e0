// The magnet and .torrent handler through the real xdg-utils, desktop-file-utils and GIO: the
// defaults name the program, a link opened by the desktop reaches it, and turning it off leaves the
// home as it was, another program's associations included.
#include <gtest/gtest.h>

#include "platform/desktop_entry.h"
#include "platform/tests/desktop_home.h"
#include "platform/torrent_handler.h"
#include "testing/xvfb.h"

namespace {

namespace fs = std::filesystem;
using platform_test::DesktopHome;

constexpr const char* kMagnet = "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567&dn=a%20b&tr=udp://t.example:1";
// Another program's associations, as a desktop leaves them.
constexpr const char* kOthers =
    "[Default Applications]\ntext/html=browser.desktop\n\n[Added Associations]\napplication/pdf=reader.desktop;\n";

class TorrentHandler : public DesktopHome {};

TEST_F(TorrentHandler, IsTheDefaultOfBothTypesAndLeavesNothingWhenOff) {
  fixture::write_text_file(config() / "mimeapps.list", kOthers);
  const fs::path record = scratch() / "args";
  const fs::path program = recorder(home() / "bin" / "zarodownload", record);
  const auto before = listing();

  platform::set_torrent_association(true, program);

  const fs::path entry = data() / "applications" / "zarodownload.desktop";
  ASSERT_EQ(platform::launcher_file(), entry);
  ASSERT_TRUE(fs::exists(entry));
  const auto valid = run({"desktop-file-validate", entry.string()});
  EXPECT_EQ(valid.status, 0) << valid.output;
  EXPECT_EQ(valid.output, "");
  EXPECT_EQ(default_for("application/x-bittorrent"), "zarodownload.desktop");
  EXPECT_EQ(default_for("x-scheme-handler/magnet"), "zarodownload.desktop");
  // The folder's MIME cache lists the program for both types ("Open with").
  const auto cache = fixture::read_text_file(data() / "applications" / "mimeinfo.cache");
  EXPECT_NE(cache.find("x-scheme-handler/magnet=zarodownload.desktop;"), std::string::npos) << cache;
  EXPECT_NE(cache.find("application/x-bittorrent=zarodownload.desktop;"), std::string::npos) << cache;

  // The desktop's opener, in a session with a display, hands the link to the program as one argument.
  const fixture::Xvfb x;
  const fixture::ScopedEnv display("DISPLAY", x.display());
  const auto opened = run({"xdg-open", kMagnet});
  EXPECT_EQ(opened.status, 0) << opened.output;
  const auto args = wait_for_record(record);
  ASSERT_TRUE(args.has_value()) << "the program was not started";
  EXPECT_EQ(*args, std::vector<std::string>{kMagnet});

  platform::set_torrent_association(false, program);
  EXPECT_EQ(listing(), before);
  EXPECT_EQ(default_for("application/x-bittorrent"), "");
}

TEST_F(TorrentHandler, OffKeepsTheHandlerAnotherProgramTookOver) {
  const fs::path program = recorder(home() / "bin" / "zarodownload", scratch() / "args");
  platform::set_torrent_association(true, program);
  fixture::write_text_file(data() / "applications" / "other.desktop",
                           "[Desktop Entry]\nType=Application\nName=Other\nExec=true %u\n"
                           "MimeType=x-scheme-handler/magnet;\n");
  ASSERT_EQ(run({"xdg-mime", "default", "other.desktop", "x-scheme-handler/magnet"}).status, 0);

  platform::set_torrent_association(false, program);

  EXPECT_FALSE(fs::exists(data() / "applications" / "zarodownload.desktop"));
  EXPECT_EQ(default_for("x-scheme-handler/magnet"), "other.desktop");
  EXPECT_EQ(default_for("application/x-bittorrent"), "");
  // What xdg-mime wrote for the other program stays as it wrote it.
  EXPECT_EQ(fixture::read_text_file(config() / "mimeapps.list"),
            "\n[Default Applications]\nx-scheme-handler/magnet=other.desktop\n");
}

// A program path with blanks and a dollar sign: GIO's launcher (the one desktop sessions use)
// unquotes the command and starts exactly that file.
TEST_F(TorrentHandler, AQuotedProgramPathReachesTheProgram) {
  const fs::path record = scratch() / "args";
  const fs::path program = recorder(home() / "my tools" / "zaro $HOME", record);
  platform::set_torrent_association(true, program);
  const auto words = platform::exec_words(data() / "applications" / "zarodownload.desktop");
  ASSERT_TRUE(words.has_value());
  EXPECT_EQ(*words, (std::vector<std::string>{program.string(), "%u"}));

  const auto opened = run({"gio", "open", kMagnet});
  EXPECT_EQ(opened.status, 0) << opened.output;
  const auto args = wait_for_record(record);
  ASSERT_TRUE(args.has_value()) << "the program was not started: " << opened.output;
  EXPECT_EQ(*args, std::vector<std::string>{kMagnet});
  platform::set_torrent_association(false, program);
}

}  // namespace
