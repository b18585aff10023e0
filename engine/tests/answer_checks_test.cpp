/*
 * Checks how an answer's headers are compared with what was saved about the file, to decide
 * whether it is still the same file. Both functions work on one ValidatorCell:
 * forgive_changed_etag may strip the etag and its host from it, and answer_matches_validators then
 * judges by whatever is left. The order matters, because an etag that differs on the same host
 * fails the match unless it was forgiven first. Size is the floor for both: an answer without a
 * usable Content-Length equal to the expected size neither gets forgiveness nor matches.
 */
#include "engine/transfer/answer_checks.h"

#include "engine/tests/test_values.h"

#include <gtest/gtest.h>

namespace {

using download::ValidatorCell;
using state::Validators;

// The expected size; the tables spell it "1000" in Content-Length, with 999 and 1001 as near
// misses.
constexpr std::uint64_t kSize = 1000;
const std::string kDate = "Sun, 06 Nov 1994 08:49:37 GMT";
// One day after kDate and just as well formed, so only a comparison of the values tells them
// apart.
const std::string kOtherDate = "Mon, 07 Nov 1994 08:49:37 GMT";

using engine_test::address;

// Forgiveness needs everything else to agree: a strong, non-empty etag was sent, the answer shows
// another etag or the flag is set, and both the size and the saved date are equal. A single
// missing piece leaves the cell as it was.
TEST(ForgiveChangedEtag, Cases) {
  struct Case {
    const char* name;
    Validators saved;
    // Goes into etag_flag; it takes the place of a differing ETag header, not of the size or date
    // checks.
    bool flag;
    // The etag the request carried. std::nullopt means none was sent, which the table keeps apart
    // from an empty one, though neither can be forgiven.
    std::optional<std::string_view> sent;
    http::HeaderList answer;
    bool want;
  };
  const Validators saved{"\"a\"", "x.example", kDate};
  // A value with a control character is treated as if the header were missing: kDate followed by
  // \x01 is no date, so nothing vouches for the file. A tab is the exception, and "a\tb" still
  // equals itself.
  const Case cases[] = {
      {"same size and date, another etag", saved, false, "\"a\"",
       {{"ETag", "\"b\""}, {"Content-Length", "1000"}, {"Last-Modified", kDate}}, true},
      {"the flag stands in for a changed etag", saved, true, "\"a\"",
       {{"Content-Length", "1000"}, {"Last-Modified", kDate}}, true},
      {"the same etag is not a change", saved, false, "\"a\"",
       {{"ETag", "\"a\""}, {"Content-Length", "1000"}, {"Last-Modified", kDate}}, false},
      {"no etag in the answer and no flag", saved, false, "\"a\"",
       {{"Content-Length", "1000"}, {"Last-Modified", kDate}}, false},
      {"a weak sent etag is never forgiven", saved, true, "W/\"a\"",
       {{"ETag", "\"b\""}, {"Content-Length", "1000"}, {"Last-Modified", kDate}}, false},
      {"an empty sent etag", saved, true, "", {{"Content-Length", "1000"}, {"Last-Modified", kDate}}, false},
      {"nothing sent", saved, true, std::nullopt, {{"Content-Length", "1000"}, {"Last-Modified", kDate}}, false},
      {"no Content-Length", saved, false, "\"a\"", {{"ETag", "\"b\""}, {"Last-Modified", kDate}}, false},
      {"another size", saved, false, "\"a\"",
       {{"ETag", "\"b\""}, {"Content-Length", "999"}, {"Last-Modified", kDate}}, false},
      {"a Content-Length that is no number", saved, false, "\"a\"",
       {{"ETag", "\"b\""}, {"Content-Length", "1000x"}, {"Last-Modified", kDate}}, false},
      {"another date", saved, false, "\"a\"",
       {{"ETag", "\"b\""}, {"Content-Length", "1000"}, {"Last-Modified", kOtherDate}}, false},
      {"no date saved", Validators{"\"a\"", "x.example", std::nullopt}, false, "\"a\"",
       {{"ETag", "\"b\""}, {"Content-Length", "1000"}, {"Last-Modified", kDate}}, false},
      {"a control character makes the date absent", saved, false, "\"a\"",
       {{"ETag", "\"b\""}, {"Content-Length", "1000"}, {"Last-Modified", kDate + "\x01"}}, false},
      {"a control character makes the new etag absent", saved, false, "\"a\"",
       {{"ETag", "\"b\"\x7f"}, {"Content-Length", "1000"}, {"Last-Modified", kDate}}, false},
      {"a tab is allowed", Validators{"\"a\"", "x.example", "a\tb"}, false, "\"a\"",
       {{"ETag", "\"b\""}, {"Content-Length", "1000"}, {"Last-Modified", "a\tb"}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh cell, since a forgiven etag changes it.
    ValidatorCell cell;
    cell.validators = c.saved;
    cell.etag_flag = c.flag;
    EXPECT_EQ(download::forgive_changed_etag(cell, kSize, c.sent, c.answer), c.want);
    // Forgiving drops the etag together with its host and keeps the date, so that later answers
    // are judged by date and size.
    const Validators want_after =
        c.want ? Validators{std::nullopt, std::nullopt, c.saved.last_modified} : c.saved;
    EXPECT_EQ(cell.validators, want_after);
    // The flag is left alone either way; clearing it is not this function's job.
    EXPECT_EQ(cell.etag_flag, c.flag);
  }
}

// The strongest validator that applies decides alone. After the size, that is the etag if the
// answer comes from the host it was saved for, otherwise the date, and with neither the size is
// enough.
TEST(AnswerMatchesValidators, Cases) {
  struct Case {
    const char* name;
    Validators saved;
    // Its host is compared with the saved one: an etag from x.example says nothing about an answer
    // from cdn.example.
    std::string_view final_address;
    http::HeaderList answer;
    bool want;
  };
  // Take the saved etag "a" of x.example and an answer with etag "b" and the same date. From
  // x.example it fails on the etag; from cdn.example the etag is skipped and the date lets it
  // pass. Dates are compared as text, so the same moment in another spelling is a mismatch, while
  // spaces around Content-Length do no harm.
  const Case cases[] = {
      {"the etag of the same host matches", {"\"a\"", "x.example", kDate}, "https://x.example/f",
       {{"ETag", "\"a\""}, {"Content-Length", "1000"}, {"Last-Modified", kOtherDate}}, true},
      {"the etag decides over the date", {"\"a\"", "x.example", kDate}, "https://x.example/f",
       {{"ETag", "\"b\""}, {"Content-Length", "1000"}, {"Last-Modified", kDate}}, false},
      {"another host: the date decides", {"\"a\"", "x.example", kDate}, "https://cdn.example/f",
       {{"ETag", "\"b\""}, {"Content-Length", "1000"}, {"Last-Modified", kDate}}, true},
      {"another host and another date", {"\"a\"", "x.example", kDate}, "https://cdn.example/f",
       {{"ETag", "\"a\""}, {"Content-Length", "1000"}, {"Last-Modified", kOtherDate}}, false},
      {"another host and no date: the size decides", {"\"a\"", "x.example", std::nullopt}, "https://cdn.example/f",
       {{"ETag", "\"b\""}, {"Content-Length", "1000"}}, true},
      {"the size alone, wrong", {"\"a\"", "x.example", std::nullopt}, "https://cdn.example/f",
       {{"Content-Length", "1001"}}, false},
      {"an etag without host applies nowhere with a host", {"\"a\"", std::nullopt, std::nullopt},
       "https://x.example/f", {{"ETag", "\"b\""}, {"Content-Length", "1000"}}, true},
      {"nothing saved", {}, "https://x.example/f", {{"Content-Length", "1000"}}, true},
      {"no Content-Length never matches", {"\"a\"", "x.example", kDate}, "https://x.example/f",
       {{"ETag", "\"a\""}, {"Last-Modified", kDate}}, false},
      {"no Content-Length with nothing saved", {}, "https://x.example/f", {}, false},
      {"the etag header missing", {"\"a\"", "x.example", kDate}, "https://x.example/f",
       {{"Content-Length", "1000"}, {"Last-Modified", kDate}}, false},
      {"a control character makes the etag absent", {"\"a\"", "x.example", std::nullopt}, "https://x.example/f",
       {{"ETag", "\"a\"\n"}, {"Content-Length", "1000"}}, false},
      {"header names in any case, values byte for byte", {std::nullopt, std::nullopt, kDate}, "https://x.example/f",
       {{"content-length", " 1000 "}, {"LAST-MODIFIED", kDate}}, true},
      {"a date in another spelling differs", {std::nullopt, std::nullopt, kDate}, "https://x.example/f",
       {{"Content-Length", "1000"}, {"Last-Modified", "Sunday, 06-Nov-94 08:49:37 GMT"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ValidatorCell cell;
    cell.validators = c.saved;
    EXPECT_EQ(download::answer_matches_validators(cell, kSize, address(c.final_address), c.answer), c.want);
    // Matching only reads the cell, whatever the outcome.
    EXPECT_EQ(cell.validators, c.saved);
  }
}

// Runs both functions in turn on one cell, as the result of the second depends on what the first
// removed.
TEST(AnswerChecks, AForgivenEtagLeavesTheDateToDecide) {
  ValidatorCell cell;
  cell.validators = Validators{"\"a\"", "x.example", kDate};
  const http::HeaderList answer{{"ETag", "\"b\""}, {"Content-Length", "1000"}, {"Last-Modified", kDate}};
  ASSERT_TRUE(download::forgive_changed_etag(cell, kSize, "\"a\"", answer));
  // Etag "b" on the etag's own host would have failed before the forgiveness.
  EXPECT_TRUE(download::answer_matches_validators(cell, kSize, address("https://x.example/f"), answer));
  const http::HeaderList changed{{"ETag", "\"a\""}, {"Content-Length", "1000"}, {"Last-Modified", kOtherDate}};
  // The original etag "a" no longer helps: it is gone from the cell, so the other date decides.
  EXPECT_FALSE(download::answer_matches_validators(cell, kSize, address("https://x.example/f"), changed));
}

}  // namespace
