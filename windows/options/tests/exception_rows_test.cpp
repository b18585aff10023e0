// The Options page's per-server exception rows: user rows first and untouched, learned rows
// hidden only by a user host equal up to ASCII letter case, "(auto)" counts in the UI language.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "texts/ui_language.h"
#include "i18n/catalogue.h"
#include "testing/window_test.h"
#include "windows/options/exception_rows.h"

namespace {

using options::ExceptionRow;
using User = settings::ConnectionException;
using Learned = hosts::LearnedLimit;

// German with one row, the process's catalogue when these tests run.
constexpr std::string_view kGerman = "@id\tlanguage.name\tDeutsch\n\t{n} (auto)\t{n} (automatisch)\n";
// The sample takes effect only through install(), which the second test calls; its one translated
// row is the pattern the learned counts are built from.
const fixture::SampleLanguages kGermanSample({{"de", kGerman}});

// Looks the code up in the current catalogue and makes its index the language of the whole
// process. The choice outlives the test that made it, so each test here sets its own first.
void use_language(const char* code) { i18n::set_language(i18n::catalogue().find_language(code).index); }

TEST(ExceptionRows, Cases) {
  use_language("en");
  struct Case {
    const char* name;
    std::vector<User> user;
    std::vector<Learned> learned;
    std::vector<ExceptionRow> want;
  };
  // A user count of 0 still hides the learned 4 and is shown as "0".
  const Case cases[] = {
      {"nothing", {}, {}, {}},
      {"ASCII case hides the learned row", {{"Files.Example", 0}}, {{"files.example", 4}}, {{"Files.Example", "0"}}},
      {"dot, port and spaces do not",
       {{"a.example.", 2}, {"a.example:8080", 3}, {" a.example ", 5}},
       {{"a.example", 4}},
       {{"a.example.", "2"}, {"a.example:8080", "3"}, {" a.example ", "5"}, {"a.example", "4 (auto)"}}},
      {"non-ASCII case differs", {{"\u00C4.example", 1}}, {{"\u00E4.example", 9}},
       {{"\u00C4.example", "1"}, {"\u00E4.example", "9 (auto)"}}},
      {"user rows never merge", {{"x.example", 1}, {"x.example", 2}}, {}, {{"x.example", "1"}, {"x.example", "2"}}},
      {"learned order kept after the user rows", {{"m.example", 12345}}, {{"b.example", 3}, {"z.example", 12000}},
       {{"m.example", "12345"}, {"b.example", "3 (auto)"}, {"z.example", "12000 (auto)"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing whole vectors checks the order and number of rows along with their texts.
    EXPECT_EQ(options::exception_rows(c.user, c.learned), c.want);
  }
}

TEST(ExceptionRows, LearnedCountsFollowTheUiLanguage) {
  ASSERT_TRUE(kGermanSample.install());
  use_language("de");
  const std::vector<User> user = {{"u.example", 12345}};
  const std::vector<Learned> learned = {{"l.example", 12345}};
  const auto rows = options::exception_rows(user, learned);
  // Back to English before the first check that can end the test, so a failure doesn't leave
  // German set for later tests. The rows already hold their finished text.
  use_language("en");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].number, "12345");
  // The same 12345 goes in twice: the user's row keeps bare digits, the learned one gets the
  // German pattern and a grouping point. In English, 12000 stays ungrouped.
  EXPECT_EQ(rows[1].number, "12.345 (automatisch)");
}

}  // namespace
