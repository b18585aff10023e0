// The test programs' main: the test framework's own, and an end that comes (testing/exit_watch.h).
#include <gtest/gtest.h>

#include "testing/exit_watch.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  fixture::watch_exit(result);
  return result;
}
