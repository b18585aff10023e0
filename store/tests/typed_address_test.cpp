// Typed addresses: a missing scheme completed to https only for a host with a dot.
#include <gtest/gtest.h>

#include "store/typed_address.h"

// Rows that gain https stand beside near misses: `files.example/f1.zip` is completed, while
// `host/f.zip` is refused because its only dot comes after the slash.
TEST(TypedAddress, CompletesOnlyAHostWithADot) {
  struct Case {
    const char* name;
    const char* typed;
    const char* href;  // nullptr: refused
  } const kCases[] = {
      {"whole address", "  http://a.example/f*.zip\t", "http://a.example/f*.zip"},
      {"host with a dot", "files.example/f1.zip", "https://files.example/f1.zip"},
      {"loopback address", "127.0.0.1:8080/x.bin", "https://127.0.0.1:8080/x.bin"},
      {"no dot before the slash", "localhost/f.zip", nullptr},
      {"white space inside", "files.example/a b.zip", nullptr},
      {"a dot only in the path", "host/f.zip", nullptr},
      {"empty", "   ", nullptr},
      {"ftp kept", "ftp://ftp.example/pub/a.iso", "ftp://ftp.example/pub/a.iso"},
  };
  for (const Case& c : kCases) {
    // All rows share the expectations below, so a failure needs the row's name to be traced.
    SCOPED_TRACE(c.name);
    const auto got = launch::parse_typed_address(c.typed);
    if (c.href == nullptr) {
      EXPECT_FALSE(got.has_value());
    } else {
      // Ends the test on an error, since the next line dereferences the result.
      ASSERT_TRUE(got.has_value()) << got.error().message();
      EXPECT_EQ(got->href(), c.href);
    }
  }
}
