/*
 * Checks how temporary folders are made, owned and removed on the real file system. A folder from
 * make_temp_folder is left for the caller to delete, while a TempFolder deletes its own, contents
 * included, when it ends or is assigned over.
 */
#include "testing/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <utility>

namespace fixture {
namespace {

namespace fs = std::filesystem;

fs::perms mode_of(const fs::path& folder) { return fs::status(folder).permissions() & fs::perms::all; }

TEST(TempFolder, FreshFoldersNamedAndWithTheModeAskedWhateverTheUmask) {
  // The umask belongs to the whole process, so it is put back before the first check can fail.
  // With 077 a plain mkdir would lose the group and other bits of the shared mode; with 0 nothing
  // is masked, so the private mode must come from the call itself.
  const ::mode_t old_mask = ::umask(077);
  const fs::path shared = make_temp_folder("zd-temp-folder");
  ::umask(0);
  const fs::path owner = make_temp_folder("zd-temp-folder", kPrivateFolder);
  ::umask(old_mask);
  EXPECT_NE(shared, owner);
  const std::pair<fs::path, fs::perms> kMade[] = {{shared, kSharedFolder}, {owner, kPrivateFolder}};
  for (const auto& [folder, mode] : kMade) {
    SCOPED_TRACE(folder.string());
    EXPECT_EQ(folder.parent_path(), fs::temp_directory_path());
    EXPECT_TRUE(folder.filename().string().starts_with("zd-temp-folder-"));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(mode_of(folder), mode);
    fs::remove(folder);
  }
  EXPECT_THROW((void)make_temp_folder("no-such-parent/x"), std::system_error);
}

TEST(TempFolder, RemovedWithWhatItHoldsWhenItEnds) {
  fs::path kept;
  {
    const TempFolder folder("zd-temp-folder", kPrivateFolder);
    // The path is copied, since the check after the block outlives the folder object.
    kept = folder.path();
    EXPECT_EQ(mode_of(kept), kPrivateFolder);
    fs::create_directories(kept / "a" / "b");
    std::ofstream(kept / "a" / "b" / "f.txt") << "x";
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(TempFolder, MovesHandTheFolderOverAndAssignmentRemovesTheOldOne) {
  TempFolder first("zd-temp-folder");
  const fs::path first_path = first.path();
  TempFolder moved(std::move(first));
  EXPECT_EQ(moved.path(), first_path);
  EXPECT_TRUE(first.path().empty());  // NOLINT(bugprone-use-after-move): a moved-from folder owns nothing

  TempFolder second("zd-temp-folder");
  const fs::path second_path = second.path();
  // Assignment must delete the folder moved owned until now, and take over the second without
  // touching it.
  moved = std::move(second);
  EXPECT_FALSE(fs::exists(first_path));
  EXPECT_EQ(moved.path(), second_path);
  EXPECT_TRUE(fs::exists(second_path));
  {
    // The new object is the sole owner, so its end deletes the folder.
    TempFolder gone = std::move(moved);
  }
  EXPECT_FALSE(fs::exists(second_path));
}

}  // namespace
}  // namespace fixture
