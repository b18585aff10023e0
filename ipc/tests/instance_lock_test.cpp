#include "ipc/instance_lock.h"

#include "test_support.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using ipc_test::ScopedEnv;

namespace {

TEST(InstanceLock, OneHolderAtATime) {
  const fixture::TempFolder dir("zd-ipc");
  ScopedEnv data("VORQ_DATA_DIR", (dir.path() / "data").string());
  auto first = ipc::lock_instance();
  ASSERT_TRUE(first.has_value());
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() / "data").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::exists(dir.path() / "data" / "instance.lock"));

  EXPECT_FALSE(ipc::lock_instance().has_value());  // a second handle of the same process fails too
  first.reset();
  EXPECT_TRUE(ipc::lock_instance().has_value());
}

TEST(InstanceLock, LeftoverFileAndPlainOpenersDoNotBlock) {
  const fixture::TempFolder dir("zd-ipc");
  ipc_test::write_file(dir.path() / "instance.lock", "");  // from a run that crashed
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
  EXPECT_NE(::fcntl(lock->fd(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST(InstanceLock, NoDataFolderNoLock) {
  ScopedEnv data("VORQ_DATA_DIR", std::nullopt);
  ScopedEnv home("HOME", std::nullopt);
  ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
  EXPECT_FALSE(ipc::lock_instance().has_value());
  const fixture::TempFolder dir("zd-ipc");
  ipc_test::write_file(dir.path() / "file", "");
  EXPECT_FALSE(ipc::lock_instance_in(dir.path() / "file" / "data").has_value());  // can't be created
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
  one.reset();
  two.reset();
  EXPECT_FALSE(ipc::running_marker_in_use());
}

}  // namespace
