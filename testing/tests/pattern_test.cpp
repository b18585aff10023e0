/*
 * Checks the generated test pattern against its own byte function, then checks that the matchers
 * reject wrong content, offsets and lengths. Other tests rely on this: a pattern that repeated
 * early, or a matcher that was too lenient, would let misplaced data pass.
 */
#include "testing/pattern.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace fixture {
namespace {

TEST(Pattern, SlicesAgreeWithPatternByte) {
  struct Case { const char* name; std::uint64_t offset; std::size_t n; };
  // The case past 4 GiB starts 5 bytes below 2^32, so from i = 5 on the offset no longer fits 32
  // bits and a truncated one would show.
  const Case kCases[] = {
      {"start", 0, 100},
      {"unaligned start and end", 3, 29},
      {"inside one word", 9, 5},
      {"past 4 GiB", (std::uint64_t{1} << 32) - 5, 40},
      {"empty", 77, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string s = pattern(c.offset, c.n);
    ASSERT_EQ(s.size(), c.n);
    for (std::size_t i = 0; i < c.n; ++i)
      ASSERT_EQ(static_cast<std::uint8_t>(s[i]), pattern_byte(c.offset + i)) << "at " << i;
    std::vector<std::byte> bytes(c.n);
    fill_pattern(c.offset, std::span<std::byte>(bytes));
    for (std::size_t i = 0; i < c.n; ++i) ASSERT_EQ(static_cast<std::uint8_t>(bytes[i]), pattern_byte(c.offset + i));
    EXPECT_TRUE(matches_pattern(c.offset, s));
  }
}

TEST(Pattern, NoShortPeriod) {
  const std::string a = pattern(0, 1 << 16);
  // A copy shifted by one of these periods must differ somewhere in its first 1024 bytes, or data
  // misplaced by that distance would go unnoticed.
  for (std::size_t period : {1, 2, 4, 8, 16, 256, 4096})
    EXPECT_NE(a.substr(0, 1024), a.substr(period, 1024)) << "period " << period;
  std::set<char> seen(a.begin(), a.end());
  EXPECT_EQ(seen.size(), 256u);
}

TEST(Pattern, MatchDetectsChanges) {
  struct Case { const char* name; std::uint64_t offset; std::size_t flip; bool want; };
  // SIZE_MAX stands for no flip. The shifted case leaves the bytes alone and claims they start at
  // 1001 instead of 1000.
  const Case kCases[] = {
      {"unchanged", 1000, SIZE_MAX, true},
      {"first byte", 1000, 0, false},
      {"last byte", 1000, 9999, false},
      {"shifted by one", 1001, SIZE_MAX, false},
  };
  const std::string base = pattern(1000, 10'000);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string s = base;
    if (c.flip != SIZE_MAX) s[c.flip] = static_cast<char>(s[c.flip] ^ 1);
    EXPECT_EQ(matches_pattern(c.offset, s), c.want);
  }
}

TEST(Pattern, FileRoundTrip) {
  const TempFolder folder("zd-pattern");
  const std::filesystem::path& dir = folder.path();
  struct Case { const char* name; std::uint64_t size; };
  const Case kCases[] = {{"empty", 0}, {"small", 13}, {"several pieces", (3u << 20) + 5}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto file = dir / "f.bin";
    write_pattern_file(file, c.size);
    EXPECT_EQ(std::filesystem::file_size(file), c.size);
    EXPECT_TRUE(file_matches_pattern(file, c.size));
    // The length must agree exactly: a file that is one byte short or long fails even when the
    // bytes present are right.
    EXPECT_FALSE(file_matches_pattern(file, c.size + 1));
    if (c.size > 0) {
      EXPECT_FALSE(file_matches_pattern(file, c.size - 1));
      std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
      // One byte in the middle is changed in place (offset 6 of 13), so the size stays right and
      // only the content can fail the match.
      f.seekp(static_cast<std::streamoff>(c.size / 2));
      f.put(static_cast<char>(pattern_byte(c.size / 2) ^ 0x80));
      // Closing flushes the changed byte before the file is read again.
      f.close();
      EXPECT_FALSE(file_matches_pattern(file, c.size));
    }
  }
  // A missing file isn't taken for an empty one.
  EXPECT_FALSE(file_matches_pattern(dir / "missing", 0));
  EXPECT_THROW(write_pattern_file(dir / "no" / "such" / "dir", 1), std::system_error);
}

}  // namespace
}  // namespace fixture
