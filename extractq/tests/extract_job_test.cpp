/*
 * Checks the pieces around a single extraction job without running a queue: how much a job may
 * write, how failures are worded, which 7-Zip program is picked, and how archives reach the
 * desktop trash. The first two are tables of plain input and expected output. The other two steer
 * the code through environment variables, which hold for the whole process, and the trash test
 * moves real files in a temporary folder.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <limits>

#include "extractq/extract_job.h"
#include "extractq/queue_texts.h"
#include "testing/child_process.h"

namespace {

namespace fs = std::filesystem;
using extract::ErrorKind;

// The limit is 200 times the archive's size but at least 20 GiB: 1'000'000 bytes would give only
// 200 MB and so gets the floor. Known free space less 128 MiB then caps it, so 100 MiB free leaves
// 0 and not a wrapped-around huge number. In the last row 200 times the size exceeds 64 bits and
// must stop at the maximum.
TEST(WriteLimit, Table) {
  struct Case {
    const char* name;
    std::uint64_t size;
    std::optional<std::uint64_t> free;
    std::uint64_t want;
  };
  constexpr std::uint64_t GiB = 1ull << 30, MiB = 1ull << 20;
  const Case cases[] = {
      {"small archive gets 20 GiB", 1'000'000, std::nullopt, 20 * GiB},
      {"1 GiB gets 200 GiB", GiB, std::nullopt, 200 * GiB},
      {"lowered to the free space less 128 MiB", GiB, 50 * GiB, 50 * GiB - 128 * MiB},
      {"no room at all", GiB, 100 * MiB, 0},
      {"saturates", std::numeric_limits<std::uint64_t>::max() / 100, std::nullopt, std::numeric_limits<std::uint64_t>::max()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(extractq::write_limit(c.size, c.free), c.want);
  }
}

TEST(FailureText, Table) {
  const auto texts = extractq::english_texts();
  const std::string name = "a.zip";  // isolates only in right-to-left sentences
  struct Case {
    extract::ExtractError error;
    std::string why;
  };
  // The detail strings ("crc", the reader's message) must not show up in the line; the reason
  // depends on the kind and its numbers. Volume 0 gives the sentence without a number.
  const Case cases[] = {
      {extract::error_of(ErrorKind::needs_password), "it needs a password"},
      {extract::error_of(ErrorKind::wrong_password), "the password is wrong"},
      {extract::missing_volume(3), "volume 3 of it is missing"},
      {extract::missing_volume(0), "a volume of it is missing"},
      {extract::damaged("crc"), "it is damaged, or not the archive its name says"},
      {extract::ExtractError{.kind = ErrorKind::too_large, .written = 2048, .limit = 1024},
       "it would write 2.00 KB, more than the 1.00 KB there is room or reason for"},
      {extract::error_of(ErrorKind::too_many_entries), "it holds too many files or folders"},
      {extract::error_of(ErrorKind::seven_zip_missing), "7z and RAR archives need 7-Zip, which isn't installed"},
      {extract::ExtractError{.kind = ErrorKind::no_sandbox, .detail = "Encrypted file is unsupported"},
       "7-Zip may only run in a sandbox, which this system doesn't allow (bubblewrap is missing or user namespaces "
       "are turned off), and the built-in reader can't read this archive"},
      {extract::error_of(ErrorKind::not_archive), "it is not an archive Zaro extracts"},
      {extract::error_of(ErrorKind::cancelled), "it was stopped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(extractq::failure_text("a.zip", c.error, texts), "Couldn't extract " + name + ": " + c.why);
  }
  // The message's wording is the system's own, so only the number that english_texts appends is
  // checked; ENOSPC is 28 on Linux.
  const auto io = extractq::failure_text("a.zip", extract::io_errno(ENOSPC, "writing"), texts);
  EXPECT_NE(io.find("(os error 28)"), std::string::npos) << io;
}

// The variable replaces the search for an installed program, and NONE acts as if there were none.
// It is unset at the end so that later tests in this process don't see it.
TEST(SevenZipProgram, TestSwitch) {
  ::setenv("VORQ_TEST_7ZIP", "NONE", 1);
  EXPECT_EQ(extractq::sevenzip_program(), std::nullopt);
  ::setenv("VORQ_TEST_7ZIP", "", 1);
  EXPECT_EQ(extractq::sevenzip_program(), std::nullopt);
  ::setenv("VORQ_TEST_7ZIP", "/opt/7z", 1);
  EXPECT_EQ(extractq::sevenzip_program(), fs::path("/opt/7z"));
  ::unsetenv("VORQ_TEST_7ZIP");
}

TEST(Trash, DesktopTrashKeepsARestoreRecord) {
  // XDG_DATA_HOME decides where the desktop trash lies, so pointing it into the temporary folder
  // keeps the user's real trash out of the test. Only the data folder is made here; the Trash
  // folders below it come from the move itself.
  const fs::path home = fixture::make_temp_folder("trash");
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  fs::create_directories(home / "data");
  fixture::write_text_file(home / "a.zip", "zip");
  fixture::write_text_file(home / "b.zip", "zip");
  ASSERT_TRUE(extractq::move_to_recycle_bin({home / "a.zip", home / "b.zip"}));
  EXPECT_FALSE(fs::exists(home / "a.zip"));
  EXPECT_TRUE(fs::exists(home / "data" / "Trash" / "files" / "a.zip"));
  // The Path entry of the .trashinfo file is what lets a desktop put the file back where it was.
  const std::string info = fixture::read_text_file(home / "data" / "Trash" / "info" / "a.zip.trashinfo");
  EXPECT_NE(info.find("Path="), std::string::npos) << info;
  // A part that doesn't exist makes the move report failure.
  EXPECT_FALSE(extractq::move_to_recycle_bin({home / "gone.zip"}));
  fs::remove_all(home);
}

}  // namespace
