// The sanitizer run's options (scripts/test.sh) against the leak check's own fault at exit: a
// program that ends with a thread whose thread-local block of a loaded library starts 16 bytes into
// a page (tls_block_at_exit.cpp says why that killed the check) ends cleanly, and the allocation
// only that block points to is not taken for a leak.
#include <gtest/gtest.h>

#include "testing/child_process.h"

namespace {

TEST(LeakCheckAtExit, AThreadBlockSixteenBytesIntoAPageNeitherKillsTheCheckNorLeaks) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "only the sanitizer build checks for leaks at exit";
#endif
  const auto ran = fixture::run_child_for_output({ZD_TLS_BLOCK_AT_EXIT, ZD_TLS_BLOCK_MODULE});
  EXPECT_EQ(ran.status, 0) << ran.output;
  EXPECT_EQ(ran.output.find("LeakSanitizer"), std::string::npos) << ran.output;
}

}  // namespace
