/*
 * Pins how a torrent's name becomes one folder name, and when a download gets a folder of its own.
 * Names come both directly and through a magnet link's dn value, and a name with nothing usable
 * left falls back to the info hash. The last test builds listed torrents by hand, with padding
 * entries beside the real files.
 */
#include "torrent/folder_name.h"
#include "torrent/listed_torrent.h"
#include "torrent/trackers.h"

#include <gtest/gtest.h>

namespace torrent {
namespace {

const std::string kHash = "0123456789abcdef0123456789abcdef01234567";

TEST(FolderName, MakesOneSafeComponent) {
  // Outer spaces go first, then trailing dots, with no second round: "word. ." loses its last dot
  // and keeps the space before it. Device names such as CON pass unchanged here.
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

// A magnet link's name keeps none of the invisible format characters a downloaded file's name
// loses: each direction control (percent-encoded, as links carry them) goes, and so do a zero
// width space and a soft hyphen; a name of nothing else is the info hash.
TEST(FolderName, MagnetNamesLoseDirectionControls) {
  // In the last case the plus decodes to a space, so two controls around a space leave nothing and
  // the hash is expected.
  const std::pair<std::string, std::string> cases[] = {
      {"photo_%E2%80%AAgpj.exe", "photo_gpj.exe"}, {"photo_%E2%80%ABgpj.exe", "photo_gpj.exe"},
      {"photo_%E2%80%ACgpj.exe", "photo_gpj.exe"}, {"photo_%E2%80%ADgpj.exe", "photo_gpj.exe"},
      {"photo_%E2%80%AEgpj.exe", "photo_gpj.exe"}, {"photo_%E2%81%A6gpj.exe", "photo_gpj.exe"},
      {"photo_%E2%81%A7gpj.exe", "photo_gpj.exe"}, {"photo_%E2%81%A8gpj.exe", "photo_gpj.exe"},
      {"photo_%E2%81%A9gpj.exe", "photo_gpj.exe"}, {"a%E2%80%8Bb%C2%ADc", "abc"},
      {"%E2%80%AE+%E2%80%AE", kHash},
  };
  for (const auto& [dn, folder] : cases) {
    // Taking the name out of a whole link tests decoding and cleaning together.
    const auto names = trackers::magnet_values("magnet:?xt=urn:btih:" + kHash + "&dn=" + dn, "dn");
    ASSERT_EQ(names.size(), 1u) << dn;
    EXPECT_EQ(safe_folder_name(names.front(), kHash), folder) << dn;
  }
}

TEST(FolderName, LongNamesAreCutAtACharacterBoundary) {
  std::string name;
  for (int i = 0; i < 200; ++i) name += "\u00E9";  // two bytes each
  const auto folder = safe_folder_name(name, kHash);
  // The limit is 255 bytes, which would split the 128th letter; 127 whole letters make 254.
  EXPECT_EQ(folder.size(), 254u);
  EXPECT_EQ(safe_folder_name(std::string(300, 'x'), kHash).size(), 255u);
}

TEST(FolderName, OnlySeveralRealFilesGetAFolder) {
  // Padding counts neither as a file nor towards the size: one real file of 5 bytes goes straight
  // into /dl.
  ListedTorrent one{"Name", kHash, {{"a", 5, false}, {".pad/1", 3, true}, {".pad/2", 3, true}}, {}, {}};
  EXPECT_EQ(output_folder(one, "/dl"), "/dl");
  EXPECT_EQ(content_size(one), 5u);
  ListedTorrent two{"Na:me", kHash, {{"a", 5, false}, {"b", 6, false}, {".pad/1", 3, true}}, {}, {}};
  EXPECT_EQ(output_folder(two, "/dl"), "/dl/Na_me");
  // Without the folder on disk there are no paths to give.
  EXPECT_TRUE(file_paths(two, "/nonexistent-folder").empty());
}

}  // namespace
}  // namespace torrent
