#include "engine/http/base64.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Base64, RoundTripsTheRfcVectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : cases) {
    SCOPED_TRACE(plain);
    EXPECT_EQ(base64::encode(bytes(plain)), encoded);
    EXPECT_EQ(base64::decode(encoded), bytes(plain));
  }
  const std::vector<std::uint8_t> high = {0xFB, 0xFF, 0xBF};
  EXPECT_EQ(base64::encode(high), "+/+/");
  EXPECT_EQ(base64::decode("+/+/"), high);
}

TEST(Base64, RejectsAnythingButTheCanonicalForm) {
  const char* bad[] = {
      "Zg",        // padding missing
      "Zg=",       // padding short
      "Zh==",      // stray bits in the last digit
      "Zm9=",      // stray bits before one '='
      "Zm 9v",     // white space
      "Zm9v\n",    // line break
      "Z===",      // too much padding
      "====",      // padding only
      "Zg==Zg==",  // padding inside
      "Zm-v",      // the URL-safe alphabet
      "Zm_v",
      "Zm9v=",     // length not a multiple of 4
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(base64::decode(text).has_value());
  }
}

}  // namespace
