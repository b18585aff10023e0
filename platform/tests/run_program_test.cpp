// Programs run to their end under a time limit: the exit code decides, and one that outlives the
// limit is ended at it.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/run_program.h"

namespace {

TEST(RunProgram, RunAndWait) {
  using namespace std::chrono_literals;
  EXPECT_TRUE(platform::run_and_wait({"true"}, 5s));
  EXPECT_FALSE(platform::run_and_wait({"false"}, 5s));
  EXPECT_FALSE(platform::run_and_wait({"/no/such/program"}, 5s));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(platform::run_and_wait({"sleep", "30"}, 300ms));
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 5s);
  EXPECT_EQ(platform::duration_text(20s), "20s");
  EXPECT_EQ(platform::duration_text(1500ms), "1.5s");
  EXPECT_EQ(platform::duration_text(300ms), "300ms");
}

}  // namespace
