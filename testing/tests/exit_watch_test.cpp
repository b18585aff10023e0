// A test process whose exit hangs is ended with its tests' result, and says which threads it had.
#include "testing/exit_watch.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

pthread_mutex_t held = PTHREAD_MUTEX_INITIALIZER;

TEST(ExitWatch, AnExitThatHangsEndsWithTheResultAndNamesTheThreads) {
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(out[1], STDERR_FILENO);
    // An exit handler that waits for a lock nobody gives back, as a static's end waiting for a
    // thread that never finishes would.
    ::pthread_mutex_lock(&held);
    std::atexit([] { ::pthread_mutex_lock(&held); });
    fixture::watch_exit(3, std::chrono::seconds(1));
    std::exit(0);
  }
  ::close(out[1]);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_NE(said.find("did not end after its tests"), std::string::npos) << said;
  EXPECT_NE(said.find("zd_testing_test"), std::string::npos) << said;  // the main thread, by its name
}

}  // namespace
