// The App's file helpers: free names within a batch, moving without replacing, leftover files.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "app/disk/destination.h"
#include "app/tests/test_env.h"
#include "engine/files/state.h"

namespace {

namespace fs = std::filesystem;

fs::path fresh_folder(const std::string& name) {
  auto folder = zdtest::root() / "disk" / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

void put_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(FreeTargetPath, NumbersNamesTakenInTheBatch) {
  const auto folder = fresh_folder("free");
  struct Case {
    const char* name;
    std::vector<const char*> taken;
    const char* want;
  };
  const Case cases[] = {
      {"a.zip", {"a.zip", "a (1).zip"}, "a (2).zip"},
      {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar (1).gz"},
      {".hidden", {".hidden"}, ".hidden (1)"},
      {"plain", {}, "plain"},
  };
  for (const auto& c : cases) {
    std::set<fs::path> taken;
    for (const auto* t : c.taken) taken.insert(folder / t);
    const auto got = app::free_target_path(folder, c.name, taken);
    EXPECT_EQ(got, folder / c.want) << c.name;
    EXPECT_TRUE(taken.contains(got)) << c.name;
  }
  std::set<fs::path> taken;
  EXPECT_NE(app::free_target_path(folder, "x.bin", taken), app::free_target_path(folder, "x.bin", taken));
}

TEST(MoveFile, NeverReplacesAnotherFile) {
  const auto folder = fresh_folder("move");
  put_file(folder / "from", "new");
  put_file(folder / "to", "unrelated");
  EXPECT_TRUE(app::move_file(folder / "from", folder / "to").has_value());
  EXPECT_EQ(file_text(folder / "to"), "unrelated");
  EXPECT_EQ(file_text(folder / "from"), "new");

  EXPECT_FALSE(app::move_file(folder / "from", folder / "moved").has_value());
  EXPECT_EQ(file_text(folder / "moved"), "new");
  EXPECT_FALSE(fs::exists(folder / "from"));
}

TEST(MoveFile, AcrossFileSystemsCopiesThenDeletes) {
  // /dev/shm is a tmpfs on Linux; skip where the private folder shares its file system.
  const fs::path other = "/dev/shm";
  if (!fs::is_directory(other)) GTEST_SKIP() << "no /dev/shm";
  const auto folder = fresh_folder("cross");
  const auto target = other / ("zd-move-" + std::to_string(::getpid()));
  fs::remove(target);
  put_file(folder / "big", std::string(200000, 'x'));
  EXPECT_FALSE(app::move_file(folder / "big", target).has_value());
  EXPECT_EQ(file_text(target).size(), 200000U);
  EXPECT_FALSE(fs::exists(folder / "big"));
  // A second move onto the same name is refused and leaves no partial copy behind.
  put_file(folder / "big", "again");
  EXPECT_TRUE(app::move_file(folder / "big", target).has_value());
  EXPECT_EQ(file_text(folder / "big"), "again");
  EXPECT_EQ(file_text(target).size(), 200000U);
  for (const auto& entry : fs::directory_iterator(other))
    EXPECT_EQ(entry.path().string().find(target.string() + ".moving"), std::string::npos);
  fs::remove(target);
}

TEST(DeleteDownloadFiles, RemovesLeftoversAndNeverAFolder) {
  const auto folder = fresh_folder("delete");
  const auto target = folder / "file.bin";
  put_file(state::state_file_path(target), "{}");
  put_file(state::part_file_path(target), "part");
  put_file(target, "done");
  app::delete_download_files(target, false);
  EXPECT_FALSE(fs::exists(state::state_file_path(target)));
  EXPECT_FALSE(fs::exists(state::part_file_path(target)));
  EXPECT_TRUE(fs::exists(target));
  app::delete_download_files(target, true);
  EXPECT_FALSE(fs::exists(target));

  const auto gallery = folder / "gallery";
  fs::create_directories(gallery);
  put_file(gallery / "image.jpg", "x");
  app::delete_download_files(gallery, true);
  EXPECT_TRUE(fs::exists(gallery / "image.jpg"));
}

TEST(SetDestination, FollowsTheNameAndKeepsItForAFolderPath) {
  store::Item item;
  item.file_name = "a.bin";
  item.name_from_url = true;
  app::set_destination(item, "/tmp/x/a.bin");
  EXPECT_TRUE(item.name_from_url);
  app::set_destination(item, "/tmp/x/b.bin");
  EXPECT_EQ(item.file_name, "b.bin");
  EXPECT_FALSE(item.name_from_url);
  app::set_destination(item, "/tmp/y/");
  EXPECT_EQ(item.file_name, "b.bin");
  EXPECT_EQ(item.dest, fs::path("/tmp/y/"));
}

}  // namespace
