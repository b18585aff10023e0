// The extension's message record read from a body, and the host's answers written back.
#include "nmhost/answer.h"
#include "nmhost/message.h"

#include <gtest/gtest.h>

namespace {

TEST(ReadMessage, KindsDuplicatesAndDefaults) {
  const auto empty = nmhost::read_message("{}");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->url.empty());
  EXPECT_FALSE(empty->hello || empty->size || empty->declined || empty->referrer);

  // Every refused body needs its reason pinned by a prefix. A float is reported by its value, not
  // its spelling: 1.50 comes back as `1.5` and 1e3 as `1000`. 18446744073709551615 is 2^64-1, the
  // largest u64, and must still read. Names match by case, so "URL" is an unknown member and is
  // skipped, while hostOnly and host_only fill one field and count as duplicates.
  const struct {
    const char* body;
    const char* error_start;  // empty: reads
  } cases[] = {
      {"", "EOF while parsing a value"},
      {"null", "invalid type: null, expected struct Message"},
      {"[1]", "invalid type: sequence, expected struct Message"},
      {R"({"url":"a","url":"b"})", "duplicate field `url`"},
      {R"({"v":null,"v":"1"})", "duplicate field `v`"},
      {R"({"hello":null})", "invalid type: null, expected a boolean"},
      {R"({"url":null})", "invalid type: null, expected a string"},
      {R"({"referrer":null})", ""},
      {R"({"size":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"size":1.5})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"size":1.50})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"size":1e3})", "invalid type: floating point `1000`, expected u64"},
      {R"({"size":2.5E-3})", "invalid type: floating point `0.0025`, expected u64"},
      {R"({"size":-0.0})", "invalid type: floating point `-0`, expected u64"},
      {R"({"size":"5"})", "invalid type: string \"5\", expected u64"},
      {R"({"size":18446744073709551615})", ""},
      {R"({"URL":"x"})", ""},
      {R"({"links":[null]})", "invalid type: null, expected a string"},
      {R"({"cookieJar":null})", "invalid type: null, expected a sequence"},
      {R"({"cookieJar":[{"hostOnly":true,"host_only":false}]})", "duplicate field `host_only`"},
      {R"({"cookieJar":[{"expirationDate":1.5,"sameSite":"lax"}]})", ""},
      {R"({"declined":{}})", ""},
      {R"({"declined":{"why":null}})", "invalid type: null, expected a string"},
      {R"({"declined":"x"})", "invalid type: string \"x\", expected struct Notice"},
      {"{\"hello\":true}\n ", ""},
      {"{\"hello\":true} x", "trailing characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const auto read = nmhost::read_message(c.body);
    // Wrapped in a view so that the text is compared and not the pointer.
    if (std::string_view(c.error_start).empty()) {
      EXPECT_TRUE(read) << (read ? "" : read.error());
    } else {
      // An assertion, since error() below may be asked only of a failed read; it ends the whole
      // test, so later cases don't run.
      ASSERT_FALSE(read);
      EXPECT_TRUE(read.error().starts_with(c.error_start)) << read.error();
      EXPECT_NE(read.error().find(" at line "), std::string::npos) << read.error();
    }
  }
  // The unknown member nests 1000 arrays deep and stands before url: skipping it must neither hit
  // a depth limit nor lose the place where the next member starts.
  std::string deep = R"({"extra":)" + std::string(1000, '[') + std::string(1000, ']') + R"(,"url":"u"})";
  EXPECT_EQ(nmhost::read_message(deep).value().url, "u");
  // An integer is taken where a fraction is allowed, so 5 reads as 5.0, whereas size refuses even
  // 1.5.
  const auto cookie = nmhost::read_message(R"({"cookieJar":[{"name":"a","hostOnly":true,"expires":5}]})");
  ASSERT_TRUE(cookie);
  EXPECT_TRUE(cookie->cookie_jar.at(0).host_only);
  EXPECT_EQ(cookie->cookie_jar.at(0).expires, 5.0);
}

TEST(WriteAnswer, MembersInOrderAndFramed) {
  // The frame is a four-byte length, lowest byte first, then the text: {"ok":true} is 11 bytes,
  // hence 0x0B and 15 in all. The explicit 15 is needed because the literal holds zero bytes, at
  // which a plain C string would end.
  EXPECT_EQ(nmhost::frame(nmhost::write_answer(nmhost::ok_answer())), std::string("\x0B\0\0\0{\"ok\":true}", 15));
  EXPECT_EQ(nmhost::write_answer(nmhost::refusal_answer("too-large", "a message of 1048577 bytes")),
            R"({"ok":false,"error":"a message of 1048577 bytes","why":"too-large"})");
  // Members set to false, 0, an empty text or an empty list must still be written; only unset ones
  // are left out, as the bare ok answer above shows.
  nmhost::HostAnswer report = nmhost::ok_answer();
  report.version = "0.5.2";
  report.types = "ZIP";
  report.capture = false;
  report.excluded_sites = "";
  report.excluded_addresses = std::vector<std::string>{};
  report.opened = true;
  report.min_kb = 0;
  report.capture_off = "integration-off";
  EXPECT_EQ(nmhost::write_answer(report),
            R"({"ok":true,"version":"0.5.2","types":"ZIP","capture":false,"excludedSites":"","excludedAddresses":[],)"
            R"("opened":true,"minKb":0,"captureOff":"integration-off"})");
  // Inside the raw literal the backslashes are real characters: the quotes and the line break must
  // leave as two-character escapes.
  EXPECT_EQ(nmhost::write_answer(nmhost::refusal_answer("refused", "a \"b\"\nc")),
            R"({"ok":false,"error":"a \"b\"\nc","why":"refused"})");
}

}  // namespace
