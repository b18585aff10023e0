#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>


#include "platform/console.h"

namespace {

// In a child process: watching a launcher that ends makes the child exit with 1.
TEST(Console, EndsWhenTheLauncherEnds) {
  const pid_t launcher = ::fork();
  ASSERT_GE(launcher, 0);
  if (launcher == 0) {
    ::pause();
    ::_exit(0);
  }
  const pid_t watched = ::fork();
  ASSERT_GE(watched, 0);
  if (watched == 0) {
    if (!platform::attach_console(launcher)) ::_exit(3);
    for (;;) ::pause();
  }
  // Killed at once: until it is reaped below, its pidfd still opens and reads as ended.
  ::kill(launcher, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(watched, &status, 0), watched);
  ::waitpid(launcher, nullptr, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);

  EXPECT_TRUE(platform::attach_console(std::nullopt));
  EXPECT_FALSE(platform::attach_console(launcher));  // reaped: gone
}

}  // namespace
