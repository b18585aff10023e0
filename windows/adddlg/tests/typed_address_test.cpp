// Typed and pasted addresses: what the add-address window accepts (a host name and path gets
// "https://", a scheme the engine does not download or a text with a space is refused), what the
// clipboard pre-fills when the window opens, the size text of the file-information window, the
// recent-texts rule of the address and folder histories, and the path shown relative to home.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/adding/add_road.h"
#include "app/adding/file_info_ops.h"
#include "app/adding/typed_address.h"
#include "testing/window_test.h"
#include "windows/adddlg/create_folder_window.h"
#include "windows/adddlg/existing_files_window.h"

namespace {

// Both tables below use this record. In the clipboard table an empty `address` means that the
// window opens with a blank address field, with no error shown.
struct TypedCase {
  const char* typed;
  std::optional<std::string> address;  // none: refused
};

// A row passes through two gates: the text must parse, and the parsed address must be one that can
// be added. The expected text is the parsed address written out again, so a bare host gains a
// final slash and a space inside brackets becomes %20. A quote pair is stripped, but a lone
// opening quote is refused.
TEST(TypedAddress, AcceptsWhatCanBeAddedAndRefusesTheRest) {
  const TypedCase cases[] = {
      {"example.com/file.zip", "https://example.com/file.zip"},
      {"example.com", "https://example.com/"},
      {"  http://mirror.example.net/a.iso \t", "http://mirror.example.net/a.iso"},
      {"ftp://files.example.org/pub/x.tar", "ftp://files.example.org/pub/x.tar"},
      {"magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567", "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567"},
      // Copied with the quotes or brackets around it.
      {"\"http://mirror.example.net/a.iso\"", "http://mirror.example.net/a.iso"},
      {" 'ftp://files.example.org/pub/x.tar' ", "ftp://files.example.org/pub/x.tar"},
      {"<https://example.com/a b.zip>", "https://example.com/a%20b.zip"},
      {"\u201Chttps://example.com/report.pdf\u201D", "https://example.com/report.pdf"},
      {"\"example.com/file.zip\"", "https://example.com/file.zip"},
      {"\"http://mirror.example.net/a.iso", std::nullopt},
      {"\"\"", std::nullopt},
      {"localhost/file", std::nullopt},
      {"my file.zip", std::nullopt},
      {"example.com:8080/a", std::nullopt},
      {"about:blank", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"", std::nullopt},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto parsed = app::parse_typed_address(c.typed);
    // The order matters: `addable_address` gets the parsed value, which exists only when parsing
    // succeeded.
    const bool accepted = parsed && app::addable_address(*parsed);
    // An ASSERT, because the comparison below reads `*c.address`, which a row expecting refusal
    // does not have. The first wrong row therefore ends the test, and the trace names its text.
    ASSERT_EQ(accepted, c.address.has_value());
    if (accepted) {
      EXPECT_EQ(parsed->href(), *c.address);
    }
  }
}

// Stricter than typing: "example.com/file.zip" is accepted when typed but is not pre-filled here.
// Whatever the clipboard held, the history passes through unchanged and the window starts without
// authorization and without an error.
TEST(AddUrlOpening, TheClipboardPrefillsOnlyAnAddress) {
  const TypedCase cases[] = {
      {"  https://example.com/report.pdf  ", "https://example.com/report.pdf"},
      {"ftp://mirror.example.net/pub/a.iso", "ftp://mirror.example.net/pub/a.iso"},
      {"magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567", "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567"},
      {"mailto:someone@example.com", std::nullopt},
      {"/home/user/file.zip", std::nullopt},
      {"example.com/file.zip", std::nullopt},  // no scheme: not pre-filled
      {"just some words", std::nullopt},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.typed);
    const app::AddUrlWindow window = app::new_add_url_dialog(std::string(c.typed), {"https://a.example/1"});
    EXPECT_EQ(window.address, c.address.value_or(""));
    EXPECT_EQ(window.history, std::vector<std::string>{"https://a.example/1"});
    EXPECT_FALSE(window.use_authorization);
    EXPECT_FALSE(window.error);
  }
  // No clipboard text at all gives the same blank field as a text that is no address.
  EXPECT_EQ(app::new_add_url_dialog(std::nullopt, {}).address, "");
}

TEST(RecentTexts, NewestFirstWithoutEqualEntriesAtMostTwenty) {
  std::vector<std::string> list;
  // Entries 0 to 24 are pushed, and each goes to the front. With room for 20, the five oldest (0
  // to 4) drop off the end, which leaves 24 first and 5 last.
  for (int i = 0; i < 25; ++i) app::push_recent_text(list, "entry " + std::to_string(i));
  ASSERT_EQ(list.size(), 20u);
  EXPECT_EQ(list.front(), "entry 24");
  EXPECT_EQ(list.back(), "entry 5");
  // The text is trimmed before it is compared, so this matches the "entry 10" already in the list
  // and moves it to the front instead of adding a second one.
  app::push_recent_text(list, "  entry 10 ");
  EXPECT_EQ(list.front(), "entry 10");
  EXPECT_EQ(std::count(list.begin(), list.end(), "entry 10"), 1);
  // A text that is blank after trimming is not pushed, so the front entry stays.
  app::push_recent_text(list, "   ");
  EXPECT_EQ(list.front(), "entry 10");
}

TEST(FileInfoTexts, SizesAndPathsAsTheWindowShowsThem) {
  // 300000 / 1024 = 292.968..., rounded to two decimals. 1023 is one short of a kilobyte and stays
  // in bytes. Both texts have two spaces before the unit.
  EXPECT_EQ(app::grouped_size_text(300'000), "292.97  KB");
  EXPECT_EQ(app::grouped_size_text(1023), "1023  Bytes");
  // The path expectations below depend on this value. It replaces the HOME of the whole test
  // process and is not put back afterwards.
  setenv("HOME", "/home/tester", 1);
  EXPECT_EQ(app::profile_relative_text("/home/tester/Downloads/a.zip"), "~/Downloads/a.zip");
  EXPECT_EQ(app::profile_relative_text("/home/tester"), "~");
  // Home must match as a whole folder name: "/home/testers" merely begins with the same letters
  // and stays as it is.
  EXPECT_EQ(app::profile_relative_text("/home/testers/a.zip"), "/home/testers/a.zip");
  EXPECT_EQ(app::profile_relative_text("/mnt/data/a.zip"), "/mnt/data/a.zip");
  // The way back from the shown text: blanks around it are trimmed, "~" stands for home, a
  // relative name is taken from home, and an absolute path is kept. An empty text gives home
  // itself.
  EXPECT_EQ(app::absolute_folder_path("  Music  "), "/home/tester/Music");
  EXPECT_EQ(app::absolute_folder_path(" ~/Music/a.zip"), "/home/tester/Music/a.zip");
  EXPECT_EQ(app::absolute_folder_path("~"), "/home/tester");
  EXPECT_EQ(app::absolute_folder_path(app::profile_relative_text("/home/tester/Downloads/a.zip")), "/home/tester/Downloads/a.zip");
  EXPECT_EQ(app::absolute_folder_path("/mnt/data"), "/mnt/data");
  EXPECT_EQ(app::absolute_folder_path(""), "/home/tester");
}

TEST(ExistingFiles, TheRecordAndTheLineAboutOtherFiles) {
  const std::vector<std::filesystem::path> found = {"/music/a.flac", "/music/b.flac", "/music/c.flac"};
  const auto record = adddlg::existing_files(found, 3);
  EXPECT_EQ(record.first, "/music/a.flac");
  EXPECT_EQ(record.count, 3u);
  // With 0 the record names no first file, although the list passed in has three.
  EXPECT_EQ(adddlg::existing_files(found, 0).first, "");
  // The argument counts all the files found, including the one already named, so the line speaks
  // of one fewer: 1 gives no line, 2 gives "1 other file".
  EXPECT_FALSE(adddlg::other_files_line(1));
  EXPECT_EQ(adddlg::other_files_line(2), "and 1 other file");
  EXPECT_EQ(adddlg::other_files_line(3), "and 2 other files");
  // The count in the UI language's digits, as the rest of the window shows its numbers.
  fixture::use_language("ar");
  const auto arabic = adddlg::other_files_line(13);
  // English is set again before the checks, since a failing ASSERT would leave the test at once
  // with Arabic still set for the tests after it.
  fixture::use_language("en");
  ASSERT_TRUE(arabic);
  // 13 files leave 12 others, expected as the Arabic-Indic digits one and two and not as an ASCII
  // "12".
  EXPECT_NE(arabic->find("\u0661\u0662"), std::string::npos) << *arabic;
  EXPECT_EQ(arabic->find("12"), std::string::npos) << *arabic;
}

// The answers the create-folder slot gives without showing its window.
TEST(CreateFolderSlot, ExistingOrEmptyFoldersAreReadyAtOnceAndCloseEmptiesTheSlot) {
  std::optional<adddlg::CreateFolderDialog> slot;
  using adddlg::FolderSlotCommand;
  // An existing folder, or an empty path, is answered with 1 at once and puts no question in the
  // slot. `run` on the empty slot then answers 0.
  EXPECT_EQ(adddlg::create_folder_slot(slot, FolderSlotCommand::ask, std::filesystem::temp_directory_path()), 1);
  EXPECT_EQ(adddlg::create_folder_slot(slot, FolderSlotCommand::ask, {}), 1);
  EXPECT_FALSE(slot);
  EXPECT_EQ(adddlg::create_folder_slot(slot, FolderSlotCommand::run, {}), 0);
  // The slot is filled by hand, so `close` has a question to drop; it answers 2 and leaves the
  // slot empty.
  slot = adddlg::CreateFolderDialog{.folder_text = "x", .folder = "/nowhere/x"};
  EXPECT_EQ(adddlg::create_folder_slot(slot, FolderSlotCommand::close, {}), 2);
  EXPECT_FALSE(slot);
}

}  // namespace
