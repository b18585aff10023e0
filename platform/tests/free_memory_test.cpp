// Freed memory leaves the process on the allocator it runs on: the C library's in this test, and
// jemalloc's in a copy of this test started with it loaded first, as the service runs on it. Many
// blocks are freed between a few that stay, so that neither allocator gives their pages back by
// itself straight away.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/free_memory.h"
#include "testing/child_process.h"
#include "testing/temp_folder.h"

namespace {

constexpr const char* kChild = "ZD_FREE_MEMORY_CHILD";

long resident_kib() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// How many KiB of 64 MiB freed went back to the system; written to standard output by a child.
long given_back() {
  std::vector<char*> freed, kept;
  for (int i = 0; i < 4096; ++i) {
    char* block = static_cast<char*>(std::malloc(16 * 1024));
    for (int b = 0; b < 16 * 1024; b += 512) block[b] = 1;
    freed.push_back(block);
    kept.push_back(static_cast<char*>(std::malloc(64)));
  }
  for (char* block : freed) std::free(block);
  const long before = resident_kib();
  platform::give_back_free_memory();
  const long after = resident_kib();
  for (char* block : kept) std::free(block);
  return before - after;
}

TEST(FreeMemory, FreedBlocksLeaveTheProcessOnEitherAllocator) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator keeps freed blocks in quarantine";
#else
  if (std::getenv(kChild) != nullptr) {
    std::printf("given back %ld\n", given_back());
    std::fflush(stdout);
    std::_Exit(0);
  }
  EXPECT_GT(given_back(), 32 * 1024) << "the C library's allocator";
  const char* jemalloc = "/usr/lib/x86_64-linux-gnu/libjemalloc.so.2";
  ASSERT_EQ(::access(jemalloc, R_OK), 0) << jemalloc;
  const fixture::TempFolder dir("free-memory");
  const auto out = dir.path() / "child.txt";
  const int status = fixture::run_child({"/usr/bin/env", std::string(kChild) + "=1", std::string("LD_PRELOAD=") + jemalloc,
                                         std::filesystem::read_symlink("/proc/self/exe").string(),
                                         "--gtest_filter=FreeMemory.*"},
                                        out, "");
  ASSERT_EQ(status, 0);
  const std::string text = fixture::read_text_file(out);
  const auto line = text.find("given back ");
  ASSERT_NE(line, std::string::npos) << text;
  long kib = 0;
  ASSERT_EQ(std::sscanf(text.c_str() + line, "given back %ld", &kib), 1) << text;
  EXPECT_GT(kib, 32 * 1024) << "jemalloc";
#endif
}

}  // namespace
