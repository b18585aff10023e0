/*
 * Checks the lock that gives one instance at a time a data folder, and the separate running marker
 * that several instances hold together. A refusal carries a kind: held when another handle has the
 * lock, unusable when there is no folder to use or the lock file can't be opened in it. Tests of
 * lock_instance steer its choice of folder through environment variables, while lock_instance_in
 * is given the folder directly.
 */
#include "ipc/instance_lock.h"

#include "test_support.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;
using ipc_test::ScopedEnv;

namespace {

TEST(InstanceLock, OneHolderAtATime) {
  const fixture::TempFolder dir("zd-ipc");
  // The data folder does not exist yet, so taking the lock has to create it; the mode check below
  // looks at what was created.
  ScopedEnv data("VORQ_DATA_DIR", (dir.path() / "data").string());
  {
    auto first = ipc::lock_instance();
    ASSERT_TRUE(first.has_value());
    struct stat st {};
    ASSERT_EQ(::stat((dir.path() / "data").c_str(), &st), 0);
    // The mask drops the file type bits from st_mode, leaving the permissions: 0700 is access for
    // the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::exists(dir.path() / "data" / "instance.lock"));

    // Classic fcntl record locks belong to the process and would let this second attempt succeed,
    // so changing to them would break this check.
    auto second = ipc::lock_instance();  // a second handle of the same process fails too
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error().kind, ipc::LockRefusal::Kind::held);
  }
  // The block above has ended and destroyed the first lock, which must be enough to free the
  // folder.
  EXPECT_TRUE(ipc::lock_instance().has_value());
}

// A folder that can't hold the lock file is told apart from one another instance holds, with the
// file and the system's reason.
TEST(InstanceLock, AFolderThatCannotHoldTheLockFileSaysWhy) {
  const fixture::TempFolder dir("zd-ipc");
  ipc_test::write_file(dir.path() / "file", "");
  const fs::path in_the_way = dir.path() / "in-the-way";
  // A directory sits where the lock file belongs, so opening it for writing fails with error 21.
  fs::create_directories(in_the_way / "instance.lock");
  const fs::path locked_out = dir.path() / "locked-out";
  fs::create_directories(locked_out);
  // Without write permission the folder can still be entered, but no new file can be created in
  // it, which gives error 13.
  fs::permissions(locked_out, fs::perms::owner_read | fs::perms::owner_exec);
  struct Case {
    const char* name;
    fs::path folder;
    std::string message;
  };
  std::vector<Case> cases{
      {"a file in the folder's path", dir.path() / "file" / "data",
       "cannot create the folder " + (dir.path() / "file" / "data").string() + ": Not a directory (os error 20)"},
      {"a folder in place of the lock file", in_the_way,
       "cannot open " + (in_the_way / "instance.lock").string() + ": Is a directory (os error 21)"},
  };
  // The owner's missing write permission stops everyone but root.
  if (::geteuid() != 0) {
    cases.push_back({"a folder its user may not write into", locked_out,
                     "cannot open " + (locked_out / "instance.lock").string() + ": Permission denied (os error 13)"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto refused = ipc::lock_instance_in(c.folder);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, ipc::LockRefusal::Kind::unusable);
    EXPECT_EQ(refused.error().error.message, c.message);
  }
  fs::permissions(locked_out, fs::perms::owner_all);
}

TEST(InstanceLock, LeftoverFileAndPlainOpenersDoNotBlock) {
  const fixture::TempFolder dir("zd-ipc");
  ipc_test::write_file(dir.path() / "instance.lock", "");  // from a run that crashed
  // Opened but never locked, and closed only after the attempt, so the lock is tried while another
  // descriptor on the file is open.
  const int reader = ::open((dir.path() / "instance.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  auto lock = ipc::lock_instance_in(dir.path());
  EXPECT_TRUE(lock.has_value());
  ::close(reader);
}

TEST(InstanceLock, StartedProgramsDoNotInheritIt) {
  const fixture::TempFolder dir("zd-ipc");
  auto lock = ipc::lock_instance_in(dir.path());
  ASSERT_TRUE(lock.has_value());
  // A descriptor that survived exec could let a started program keep the lock after its instance
  // ended.
  EXPECT_NE(::fcntl(lock->fd(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST(InstanceLock, NoDataFolderNoLock) {
  ScopedEnv data("VORQ_DATA_DIR", std::nullopt);
  ScopedEnv home("HOME", std::nullopt);
  ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
  const auto refused = ipc::lock_instance();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, ipc::LockRefusal::Kind::unusable);
}

TEST(InstanceLock, RunningMarkerIsShared) {
  const fixture::TempFolder dir("zd-ipc");
  ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().string());
  EXPECT_FALSE(ipc::running_marker_in_use());
  auto one = ipc::hold_running_marker();
  auto two = ipc::hold_running_marker();  // instances of other data folders hold it too
  ASSERT_TRUE(one.has_value());
  ASSERT_TRUE(two.has_value());
  EXPECT_TRUE(fs::exists(dir.path() / "ZaroDownload.Running"));
  EXPECT_TRUE(ipc::running_marker_in_use());
  // Both holds are dropped before the last check, since the marker counts as in use while others
  // still hold it.
  one.reset();
  two.reset();
  EXPECT_FALSE(ipc::running_marker_in_use());
}

}  // namespace
