/*
 * Saves real files in temporary folders and compares the resulting bytes, permissions, error codes
 * and complete message texts. The plain cases go through the ipc:: entry points. The failure cases
 * call safe_save::write_replacing with a FakeOps, which breaks the create, write or rename step
 * and hands the other work to the real SystemFileOps. Many tests finish by checking that the
 * folder holds no temporary file, because a save must clean up after success and after failure
 * alike. The expected messages contain Linux errno numbers and texts, so they hold on that
 * platform only.
 */
#include "ipc/safe_save.h"

#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A file that can't be opened reads as an empty string, just as an empty file does.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes in place, without the code under test. The stream is a temporary, so it is flushed and
// closed before the next statement runs.
void write_plain(const fs::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// Looks at the direct entries of one folder only, so a test that involves two folders has to call
// it for each.
std::vector<std::string> leftovers(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename().string().ends_with(".zaro_tmp")) out.push_back(e.path().filename().string());
  }
  return out;
}

// Errno values belong to the system category, so these codes equal the ones real system calls give
// and still compare with std::errc conditions.
std::error_code os(int e) { return {e, std::system_category()}; }

// System operations with single steps replaced.
class FakeOps : public safe_save::SystemFileOps {
 public:
  // Attempts are counted before the outcome is decided, so failed ones are included.
  int create_calls = 0, rename_calls = 0;
  int fail_renames = 0;  // the first N renames fail with rename_error
  // EACCES is one of the errors is_locked_error accepts, so by default an injected failure takes
  // the retry path.
  std::error_code rename_error = os(EACCES);
  // While set, every create fails with this code and nothing is made on disk.
  std::optional<std::error_code> create_error;
  bool write_to_dev_full = false;

  std::expected<int, std::error_code> create_new(const fs::path& path) override {
    ++create_calls;
    if (create_error) return std::unexpected(*create_error);
    // The real file is created first and only its descriptor is swapped below. The temporary name
    // therefore exists on disk, and a test can see whether the failed save removed it.
    auto fd = SystemFileOps::create_new(path);
    if (!fd || !write_to_dev_full) return fd;
    ::close(*fd);
    // Every write to /dev/full fails with ENOSPC, which gives a full disk without filling one.
    return ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  }
  std::error_code rename(const fs::path& from, const fs::path& to) override {
    // With fail_renames = 3, calls 1 to 3 return the error and call 4 does the real rename.
    if (++rename_calls <= fail_renames) return rename_error;
    return SystemFileOps::rename(from, to);
  }
};

TEST(SafeSave, WritesNewAndExistingFiles) {
  const fixture::TempFolder dir("zd-safe-save");
  const fs::path target = dir.path() / "downloads.json";
  ASSERT_TRUE(ipc::save_file(target, "first"));
  EXPECT_EQ(read_file(target), "first");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The mask drops the file type bits. What remains must be read and write for the owner and
  // nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The content grows here and shrinks to nothing in the next save, so any old bytes left behind
  // would show in the comparison.
  ASSERT_TRUE(ipc::write_file_safely(target, "second, longer"));
  EXPECT_EQ(read_file(target), "second, longer");
  ASSERT_TRUE(ipc::save_file(target, ""));
  EXPECT_EQ(read_file(target), "");
  EXPECT_TRUE(leftovers(dir.path()).empty());
}

TEST(SafeSave, BareFileNameGoesToTheCurrentFolder) {
  const fixture::TempFolder dir("zd-safe-save");
  const fs::path before = fs::current_path();
  // The current folder belongs to the whole process. It is put back before any assertion, because
  // a failing ASSERT leaves the test at once and would strand later tests in a deleted folder.
  fs::current_path(dir.path());
  auto saved = ipc::save_file("plain.txt", "x");
  fs::current_path(before);
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(read_file(dir.path() / "plain.txt"), "x");
}

TEST(SafeSave, LinkKeepsPointingAtNewContent) {
  const fixture::TempFolder dir("zd-safe-save");
  fs::create_directory(dir.path() / "real");
  fs::create_directory(dir.path() / "links");
  write_plain(dir.path() / "real" / "state.json", "old");
  // A relative target is read against the link's own folder.
  fs::create_symlink("../real/state.json", dir.path() / "links" / "state.json");

  // Renaming onto the link's own path would replace the link with a plain file, so the save has to
  // work on the file it points to. The checks cover both halves: the link is still a link, and the
  // real file has the new bytes.
  ASSERT_TRUE(ipc::save_file(dir.path() / "links" / "state.json", "new"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "links" / "state.json"));
  EXPECT_EQ(read_file(dir.path() / "real" / "state.json"), "new");
  EXPECT_TRUE(leftovers(dir.path() / "links").empty());
  EXPECT_TRUE(leftovers(dir.path() / "real").empty());
}

TEST(SafeSave, LinkChains) {
  const fixture::TempFolder dir("zd-safe-save");
  // Builds stem-1 -> stem-2 -> ... -> stem-end from the far end backwards and returns the first
  // link. For chain(39, "a"), a-39 points to a-end, a-38 to a-39, and so on down to a-1.
  const auto chain = [&](int links, const std::string& stem) {
    write_plain(dir.path() / (stem + "-end"), "end");
    for (int i = links; i >= 1; --i) {
      const std::string next = i == links ? stem + "-end" : stem + "-" + std::to_string(i + 1);
      fs::create_symlink(next, dir.path() / (stem + "-" + std::to_string(i)));
    }
    return dir.path() / (stem + "-1");
  };
  // 39 links are still followed and 40 are refused, which pins the limit from both sides.
  const fs::path ok = chain(39, "a");
  ASSERT_TRUE(ipc::save_file(ok, "via 39"));
  EXPECT_EQ(read_file(dir.path() / "a-end"), "via 39");

  const fs::path too_long = chain(40, "b");
  auto failed = ipc::save_file(too_long, "x");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "cannot save " + too_long.string() + ": too many levels of symbolic links");
  // The code is invalid_argument although the message speaks of link levels; callers that test the
  // code depend on this.
  EXPECT_EQ(failed.error().code, std::errc::invalid_argument);
  EXPECT_EQ(read_file(dir.path() / "b-end"), "end");

  // A link may be created before its target exists, so the two can point at each other. The same
  // limit ends the endless walk.
  fs::create_symlink("loop-2", dir.path() / "loop-1");
  fs::create_symlink("loop-1", dir.path() / "loop-2");
  failed = ipc::save_file(dir.path() / "loop-1", "x");
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().message.ends_with("too many levels of symbolic links"));
}

TEST(SafeSave, PathsWithoutFileName) {
  const fixture::TempFolder dir("zd-safe-save");
  // None of these names a file: the root has no last component, and the others end in a dot entry.
  // The message starts with the path itself, without the usual "cannot save".
  for (const fs::path& p : {fs::path("/"), dir.path() / "..", fs::path(".")}) {
    SCOPED_TRACE(p.string());
    auto failed = ipc::save_file(p, "x");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, p.string() + ": not a file path");
    EXPECT_EQ(failed.error().code, std::errc::invalid_argument);
  }
}

TEST(SafeSave, MissingFolder) {
  const fixture::TempFolder dir("zd-safe-save");
  // The parent folder is never created by the save, and the message names that folder as well as
  // the target.
  const fs::path target = dir.path() / "gone" / "a.json";
  auto failed = ipc::save_file(target, "x");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "cannot save " + target.string() + ": the folder " +
                                        (dir.path() / "gone").string() +
                                        " does not exist (No such file or directory (os error 2))");
  EXPECT_EQ(failed.error().code, std::errc::no_such_file_or_directory);
}

// ".{name}.{pid}-{counter}.zaro_tmp" split into name, pid and counter.
std::optional<std::array<std::string, 3>> temp_parts(const std::string& temp) {
  constexpr std::string_view kEnd = ".zaro_tmp";
  if (!temp.starts_with('.') || !temp.ends_with(kEnd)) return std::nullopt;
  // Strips the leading dot and the nine characters of the ending.
  const std::string middle = temp.substr(1, temp.size() - 1 - kEnd.size());
  // The search runs from the right because the name may itself contain dots and dashes. In
  // "ipc.json.123-7" the dash is at 12 and the last dot before it at 8, which gives "ipc.json",
  // "123" and "7".
  const std::size_t dash = middle.rfind('-');
  const std::size_t dot = middle.rfind('.', dash);
  if (dash == std::string::npos || dot == std::string::npos) return std::nullopt;
  return std::array<std::string, 3>{middle.substr(0, dot), middle.substr(dot + 1, dash - dot - 1),
                                    middle.substr(dash + 1)};
}

TEST(SafeSave, TempNames) {
  const std::string a = safe_save::temp_name("ipc.json");
  const std::string b = safe_save::temp_name("ipc.json");
  const auto parts = temp_parts(a);
  ASSERT_TRUE(parts) << a;
  EXPECT_EQ((*parts)[0], "ipc.json");
  EXPECT_EQ((*parts)[1], std::to_string(::getpid()));
  // Two calls in a row must differ by exactly one, so nothing else in the process may take a
  // temporary name between them.
  EXPECT_EQ(std::stoull(temp_parts(b).value()[2]), std::stoull((*parts)[2]) + 1);

  // A long plain name is cut to its first 64 characters.
  const std::string long_name(200, 'n');
  EXPECT_EQ(temp_parts(safe_save::temp_name(long_name)).value()[0], std::string(64, 'n'));

  // 64 four-byte characters would pass 255 bytes: the name is cut at a character boundary.
  std::string wide;
  // This makes 256 bytes, so the limit of 64 characters alone would not be enough once pid,
  // counter and ending are added.
  for (int i = 0; i < 64; ++i) wide += "\xF0\x9F\x98\x80";
  const std::string d = safe_save::temp_name(wide);
  EXPECT_LE(d.size(), 255u);
  const std::string cut = temp_parts(d).value()[0];
  // The lower bound catches a cut that throws away far more than needed; the multiple of 4 shows
  // that no character was split.
  EXPECT_GT(cut.size(), 200u);
  EXPECT_EQ(cut.size() % 4, 0u);
  EXPECT_TRUE(wide.starts_with(cut));
}

TEST(SafeSave, InvalidUtf8NameBecomesReplacementCharacter) {
  // The byte FF can't occur in valid UTF-8. It turns into the three bytes of U+FFFD while its
  // neighbours stay.
  auto t = safe_save::split_target("x", "/tmp/a\xFFz");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->file_name, "a\xEF\xBF\xBDz");
  EXPECT_EQ(t->folder, "/tmp");
  // A trailing slash is ignored, so the last real component becomes the file name.
  t = safe_save::split_target("x", "dir/sub/");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->file_name, "sub");
  EXPECT_EQ(t->folder, "dir");
}

TEST(SafeSave, AllTemporaryNamesTaken) {
  const fixture::TempFolder dir("zd-safe-save");
  FakeOps ops;
  // Every candidate name appears taken. The save gives up after eight tries and reports the code
  // of the collision.
  ops.create_error = os(EEXIST);
  auto failed = safe_save::write_replacing(ops, {}, dir.path() / "a.json", "x");
  ASSERT_FALSE(failed);
  EXPECT_EQ(ops.create_calls, 8);
  EXPECT_EQ(failed.error().message, dir.path().string() + ": could not create a temporary file");
  EXPECT_EQ(failed.error().code, std::errc::file_exists);
}

TEST(SafeSave, DiskFullDuringWrite) {
  const fixture::TempFolder dir("zd-safe-save");
  const fs::path target = dir.path() / "list.json";
  // An existing target makes the message end with the note that the original is unchanged, and
  // gives the test old bytes to check.
  write_plain(target, "old");
  FakeOps ops;
  ops.write_to_dev_full = true;
  auto failed = safe_save::write_replacing(ops, {}, target, "new content");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "cannot save " + target.string() +
                                        ": the disk is full (No space left on device (os error 28))"
                                        "; the original file was not changed");
  EXPECT_EQ(read_file(target), "old");
  EXPECT_TRUE(leftovers(dir.path()).empty());
}

TEST(SafeSave, LockedTargetIsRetried) {
  const fixture::TempFolder dir("zd-safe-save");
  const fs::path target = dir.path() / "list.json";
  write_plain(target, "old");

  FakeOps briefly;
  // Three failures stay below the retry limit, so the fourth rename succeeds and the caller never
  // hears of them.
  briefly.fail_renames = 3;
  ASSERT_TRUE(safe_save::write_replacing(briefly, {}, target, "new"));
  EXPECT_EQ(briefly.rename_calls, 4);
  EXPECT_EQ(read_file(target), "new");

  FakeOps held;
  // 100 is far above the limit, so each attempt fails; the count then shows that eight renames are
  // the most a save makes.
  held.fail_renames = 100;
  auto failed = safe_save::write_replacing(held, {}, target, "newer");
  ASSERT_FALSE(failed);
  EXPECT_EQ(held.rename_calls, 8);
  EXPECT_EQ(failed.error().message, "cannot save " + target.string() +
                                        ": the file is locked or read-only (Permission denied (os error 13))"
                                        "; the original file was not changed");
  EXPECT_EQ(read_file(target), "new");
  EXPECT_TRUE(leftovers(dir.path()).empty());
}

TEST(SafeSave, CrossDeviceRenameFailsAtOnce) {
  const fixture::TempFolder dir("zd-safe-save");
  FakeOps ops;
  ops.fail_renames = 100;
  // Waiting can't cure a rename across volumes, so this error must not be retried. The target
  // doesn't exist here, hence no note about an original file.
  ops.rename_error = os(EXDEV);
  const fs::path target = dir.path() / "new.json";
  auto failed = safe_save::write_replacing(ops, {}, target, "x");
  ASSERT_FALSE(failed);
  EXPECT_EQ(ops.rename_calls, 1);
  EXPECT_EQ(failed.error().message,
            "cannot save " + target.string() +
                ": the temporary file is on a different volume than the destination (Invalid cross-device link "
                "(os error 18))");
  EXPECT_EQ(failed.error().code, std::errc::cross_device_link);
}

TEST(SafeSave, Messages) {
  // `replace` picks the rename wording over the write wording, and `existed` decides whether the
  // note about the unchanged original is added.
  struct Case {
    const char* name;
    bool replace;
    int err;
    bool existed;
    std::string want;
  };
  // EEXIST is worded without the system's text. EBUSY keeps the plain system text, although
  // is_locked_error counts it as a lock.
  const Case cases[] = {
      {"not writable", false, EACCES, false,
       "cannot save /d/f: the folder /d is not writable (Permission denied (os error 13))"},
      {"read-only file system", false, EROFS, true,
       "cannot save /d/f: the folder /d is not writable (Read-only file system (os error 30))"
       "; the original file was not changed"},
      {"exists", false, EEXIST, false, "cannot save /d/f: the file already exists"},
      {"quota", false, EDQUOT, false, "cannot save /d/f: the disk is full (Disk quota exceeded (os error 122))"},
      {"other write", false, EIO, false, "cannot save /d/f: Input/output error (os error 5)"},
      {"busy replace", true, EBUSY, true,
       "cannot save /d/f: Device or resource busy (os error 16); the original file was not changed"},
      {"denied replace", true, EPERM, false,
       "cannot save /d/f: the file is locked or read-only (Operation not permitted (os error 1))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const IoError e = c.replace ? safe_save::replace_error("/d/f", os(c.err), c.existed)
                                : safe_save::write_error("/d/f", "/d", os(c.err), c.existed);
    EXPECT_EQ(e.message, c.want);
    EXPECT_EQ(e.code, os(c.err));
  }
}

TEST(SafeSave, LockedErrors) {
  // These are the errors worth waiting for; the second list must fail at once.
  for (int e : {EACCES, EPERM, EBUSY, ETXTBSY}) EXPECT_TRUE(safe_save::is_locked_error(os(e))) << e;
  for (int e : {ENOENT, EXDEV, ENOSPC, EIO}) EXPECT_FALSE(safe_save::is_locked_error(os(e))) << e;
  safe_save::sleep_ms(0);
}

// A new file takes the first free name; what is there under the others, a link included, stays.
TEST(SafeSave, NewFileTakesTheFirstFreeName) {
  const fixture::TempFolder dir("zd-safe-save");
  const fs::path elsewhere = dir.path() / "elsewhere.txt";
  write_plain(elsewhere, "kept");
  // The link occupies the name report-3.txt. Writing through it would overwrite elsewhere.txt, so
  // the third save must move on to report-4.txt.
  fs::create_symlink(elsewhere, dir.path() / "report-3.txt");
  const struct {
    std::string_view bytes;
    std::string_view want;
  } saves[] = {{"one", "report.txt"}, {"two", "report-2.txt"}, {"four", "report-4.txt"}};
  // The order matters, since each save finds the names taken by those before it.
  for (const auto& save : saves) {
    const auto saved = ipc::save_new_file(dir.path(), "report", ".txt", save.bytes);
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_EQ(*saved, dir.path() / save.want);
    EXPECT_EQ(read_file(*saved), save.bytes);
    EXPECT_EQ(fs::status(*saved).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  }
  // Read again after all the saves, to show that later ones left the first file alone.
  EXPECT_EQ(read_file(dir.path() / "report.txt"), "one");
  EXPECT_EQ(read_file(elsewhere), "kept");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "report-3.txt"));
  EXPECT_TRUE(leftovers(dir.path()).empty());

  // With no folder to write in, the message names the first candidate, report.txt.
  const auto missing = ipc::save_new_file(dir.path() / "gone", "report", ".txt", "x");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().message.starts_with("cannot save " + (dir.path() / "gone" / "report.txt").string()))
      << missing.error().message;
}

// A save killed at any moment leaves the old file or the new one, never a mix or a torn file.
TEST(SafeSave, KilledSaveLeavesAWholeFile) {
  const fixture::TempFolder dir("zd-safe-save");
  const fs::path target = dir.path() / "state.json";
  // The two contents differ in both length and letter, so a cut or mixed file can equal neither.
  const std::string a(256 * 1024, 'a'), b(300 * 1024, 'b');
  // A child killed before its first save completes must still leave a whole file, so one is put
  // there beforehand.
  ASSERT_TRUE(ipc::save_file(target, a));

  // The fixed seed repeats the same delays of 0 to 20 ms on each run; where a kill lands still
  // depends on scheduling.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> delay_us(0, 20'000);
  for (int round = 0; round < 40; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child loops until it is killed and so never returns into the test runner. It writes b
      // on even passes and a on odd ones.
      for (int i = 0;; ++i) (void)ipc::save_file(target, i % 2 ? a : b);
    }
    ::usleep(static_cast<useconds_t>(delay_us(rng)));
    ::kill(child, SIGKILL);
    // Waiting for the child ensures that no save is still running when the file is read. Leftovers
    // are not checked, as SIGKILL gives the child no chance to clean up.
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string now = read_file(target);
    ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
  }
}

}  // namespace
