// A forked child's exec as its parent learns it: a program that starts closes the pipe, one that
// cannot start hands its errno back and is reaped.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/exec_status.h"

namespace {

TEST(ExecStatus, TellsTheParentWhyExecFailed) {
  const struct {
    const char* program;
    std::optional<int> error;
  } cases[] = {
      {"/bin/true", std::nullopt},
      {"/nonexistent/zd-no-such-program", ENOENT},
      {"/dev/null", EACCES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    auto status = platform::open_exec_status();
    ASSERT_TRUE(status.has_value());
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      char* const argv[] = {const_cast<char*>(c.program), nullptr};
      ::execv(c.program, argv);
      platform::report_exec_error(status->write.get(), errno);
      ::_exit(127);
    }
    EXPECT_EQ(platform::wait_for_exec(*status, pid), c.error);
    // A failed start was reaped already; a started one is still ours to wait for.
    int end = 0;
    const pid_t waited = ::waitpid(pid, &end, 0);
    if (c.error) {
      EXPECT_EQ(waited, -1);
    } else {
      EXPECT_EQ(waited, pid);
      EXPECT_TRUE(WIFEXITED(end) && WEXITSTATUS(end) == 0);
    }
  }
}

}  // namespace
