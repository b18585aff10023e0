// The test programs' main: the test framework's own, in a home of the process's own
// (testing/private_home.h), and an end that comes (testing/exit_watch.h).
#include <gtest/gtest.h>

#include "testing/exit_watch.h"
#include "testing/private_home.h"
#include "testing/temp_folder.h"

int main(int argc, char** argv) {
  // Before anything reads the environment: whatever a test calls or starts finds this home, never
  // the user's. The process's tests find the program's default data folder in it.
  const fixture::TempFolder root("zd-test-home", fixture::kPrivateFolder);  // removed when main returns
  fixture::PrivateHome(root.path()).enter(false);
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  fixture::watch_exit(result);
  return result;
}
