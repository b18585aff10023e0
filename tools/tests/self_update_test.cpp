/*
 * Checks how an installed copy is classified, which release files suit it, and how a new release
 * is unpacked and moved over the old one. Each test works in its own temporary folder, root_, made
 * before it and deleted after it. The unpacking test is a chain in which each step uses the result
 * of the last: archive, unpacked folder, content root, install folder, clean-up. The failing move
 * stands apart, because there the state of both trees afterwards is what counts.
 */
#include "tools/self_update/install_kind.h"

#include "testing/child_process.h"
#include "tools/tests/tool_fixtures.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class SelfUpdate : public ::testing::Test {
 protected:
  void SetUp() override { root_ = fixture::make_temp_folder("tools-self-update"); }
  void TearDown() override {
    fs::remove_all(root_);
  }
  void file(const fs::path& path, const std::string& text) {
    // Parents are made first, so a test can name a nested path such as build/CMakeCache.txt in one
    // call.
    fs::create_directories(path.parent_path());
    fixture::write_text_file(path, text);
  }
  fs::path root_;
};

TEST_F(SelfUpdate, KindsAndTheirReleaseFiles) {
  // One facts object is filled step by step, so each answer depends on the fields set before it.
  // The order shows which fact wins: portable data over an AppImage, that over a dpkg list, and
  // that over the plain tar.gz reading.
  tools::InstallFacts facts;
  facts.dpkg_info = root_ / "info";
  EXPECT_EQ(tools::detect_install_kind(facts), tools::InstallKind::BuiltFromSource);
  facts.program = "/usr/bin/zarodownload";
  EXPECT_EQ(tools::detect_install_kind(facts), tools::InstallKind::TarGz);
  // A copy run from the folder it was built in.
  file(root_ / "build" / "CMakeCache.txt", "");
  // The cache file lies in build and the program in build/programs, so the search has to look
  // above the program's own folder.
  facts.program = root_ / "build" / "programs" / "zarodownload";
  EXPECT_EQ(tools::detect_install_kind(facts), tools::InstallKind::BuiltFromSource);
  facts.program = "/usr/bin/zarodownload";
  file(root_ / "info" / "zarodownload.list", "/usr\n/usr/bin\n/usr/bin/zarodownload\n");
  EXPECT_EQ(tools::detect_install_kind(facts), tools::InstallKind::Deb);
  facts.app_image = true;
  EXPECT_EQ(tools::detect_install_kind(facts), tools::InstallKind::AppImage);
  facts.portable_data = root_ / "data";
  EXPECT_EQ(tools::detect_install_kind(facts), tools::InstallKind::PortableZip);
  // The kind of the running test program depends on the machine, so the test asks only that two
  // calls agree.
  EXPECT_EQ(tools::ensure_install_kind(), tools::ensure_install_kind());

  EXPECT_EQ(tools::release_asset_names(tools::InstallKind::Installer, "0.6.0"),
            std::vector<std::string>{"ZaroDownload-0.6.0-setup.exe"});
  // The order of the names is compared too. The extra parentheses keep the comma inside the braces
  // from splitting the macro's arguments.
  EXPECT_EQ(tools::release_asset_names(tools::InstallKind::Deb, "0.6.0"),
            (std::vector<std::string>{"ZaroDownload-0.6.0-linux-x86_64.deb", "ZaroDownload-0.6.0-linux-x86_64-experimental.deb"}));
  EXPECT_TRUE(tools::release_asset_names(tools::InstallKind::BuiltFromSource, "0.6.0").empty());
  EXPECT_EQ(tools::install_kind_text(tools::InstallKind::Deb), "The .deb");
  EXPECT_EQ(tools::app_bundle_of("/Applications/Z.app/Contents/MacOS/z"), fs::path("/Applications/Z.app"));
  EXPECT_EQ(tools::app_bundle_of("/opt/z/bin/z"), std::nullopt);
}

TEST_F(SelfUpdate, UnpackFindAndMoveWithOldFilesAside) {
  const auto zip = root_ / "release.zip";
  // The last entry would land at root_/escaped, beside the unpack folder. Unpacking still reports
  // success, but no file may appear there.
  fixture::write_text_file(zip, tools_fixture::make_archive("zip", {{"top/", "", 0755, true},
                                                                    {"top/program", "new program"},
                                                                    {"top/lib/part", "new part"},
                                                                    {"../escaped", "x"}}));
  ASSERT_TRUE(tools::unpack_zip(zip, root_ / "unpacked"));
  EXPECT_FALSE(fs::exists(root_ / "escaped"));
  const auto content = tools::content_root(root_ / "unpacked");
  // A lone top folder is stepped into. Inside top there are two entries, program and lib, so
  // asking again returns top itself.
  EXPECT_EQ(content, root_ / "unpacked" / "top");
  EXPECT_EQ(tools::content_root(content), content) << "two entries";

  const auto install = root_ / "install";
  file(install / "program", "old program");
  file(install / "data" / "downloads.json", "kept");
  // program exists on both sides, so the old one is kept as program.old; lib/part is new and its
  // folder is made on the way.
  ASSERT_TRUE(tools::move_tree(content, install, {"data"}));
  EXPECT_EQ(fixture::read_text_file(install / "program"), "new program");
  EXPECT_EQ(fixture::read_text_file(install / "program.old"), "old program");
  EXPECT_EQ(fixture::read_text_file(install / "lib" / "part"), "new part");

  file(install / "data" / "x.old", "kept: data is not entered");
  file(install / "notes.OLD", "kept: the test is case-sensitive");
  tools::remove_old_files(install);
  EXPECT_FALSE(fs::exists(install / "program.old"));
  EXPECT_TRUE(fs::exists(install / "data" / "x.old"));
  EXPECT_TRUE(fs::exists(install / "notes.OLD"));
}

TEST_F(SelfUpdate, AMoveThatFailsHalfWayPutsTheOldFilesBack) {
  // The new release has a folder "q" where the installed copy has a file: the move stops there,
  // whenever in the listing it comes, and every file already moved goes back.
  const auto source = root_ / "new";
  const auto install = root_ / "install";
  // Folders are listed in no fixed order, so several files beside q give the failure a chance to
  // come after some moves.
  const std::vector<std::string> names = {"a", "b", "c", "d", "e", "f"};
  for (const auto& n : names) {
    file(source / n, "new " + n);
    file(install / n, "old " + n);
  }
  file(source / "q" / "inner", "new inner");
  file(install / "q", "a file in the way");
  const auto moved = tools::move_tree(source, install, {});
  ASSERT_FALSE(moved);
  for (const auto& n : names) {
    EXPECT_EQ(fixture::read_text_file(install / n), "old " + n) << n;
    EXPECT_FALSE(fs::exists(install / (n + ".old"))) << n;
    // Putting back covers both sides: the new files must be in the source folder again, not just
    // gone from the install folder.
    EXPECT_EQ(fixture::read_text_file(source / n), "new " + n) << n;
  }
  EXPECT_EQ(fixture::read_text_file(install / "q"), "a file in the way");
}

}  // namespace
