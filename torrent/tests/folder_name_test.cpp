#include "torrent/folder_name.h"
#include "torrent/listed_torrent.h"

#include <gtest/gtest.h>

namespace torrent {
namespace {

const std::string kHash = "0123456789abcdef0123456789abcdef01234567";

TEST(FolderName, MakesOneSafeComponent) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Movie: Act 1/2", "Movie_ Act 1_2"},
      {"a\tb", "a_b"},
      {"name\n", "name_"},
      {"  name  ", "name"},
      {"name\u00A0", "name"},
      {"a\u00A0b", "a\u00A0b"},
      {"name...", "name"},
      {"word. .", "word. "},
      {".", kHash},
      {"...", kHash},
      {"   ", kHash},
      {"  ..  ", kHash},
      {"", kHash},
      {". .", ". "},
      {"a\\b", "a_b"},
      {"\x7f\u0080\u009f", "___"},
      {"\uFF1A\U0001F600", "\uFF1A\U0001F600"},
      {"CON", "CON"},
      {"nul.txt", "nul.txt"},
  };
  for (const auto& [name, folder] : cases) EXPECT_EQ(safe_folder_name(name, kHash), folder) << name;
  EXPECT_EQ(replace_reserved_chars("a<b>c"), "a_b_c");
}

TEST(FolderName, LongNamesAreCutAtACharacterBoundary) {
  std::string name;
  for (int i = 0; i < 200; ++i) name += "\u00E9";  // two bytes each
  const auto folder = safe_folder_name(name, kHash);
  EXPECT_EQ(folder.size(), 254u);
  EXPECT_EQ(safe_folder_name(std::string(300, 'x'), kHash).size(), 255u);
}

TEST(FolderName, OnlySeveralRealFilesGetAFolder) {
  ListedTorrent one{"Name", kHash, {{"a", 5, false}, {".pad/1", 3, true}, {".pad/2", 3, true}}, {}, {}};
  EXPECT_EQ(output_folder(one, "/dl"), "/dl");
  EXPECT_EQ(content_size(one), 5u);
  ListedTorrent two{"Na:me", kHash, {{"a", 5, false}, {"b", 6, false}, {".pad/1", 3, true}}, {}, {}};
  EXPECT_EQ(output_folder(two, "/dl"), "/dl/Na_me");
  EXPECT_TRUE(file_paths(two, "/nonexistent-folder").empty());
}

}  // namespace
}  // namespace torrent
