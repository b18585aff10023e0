/*
 * Checks plural rules against the CLDR data they are built from. Each locale's rules are parsed
 * and run on the sample numbers stored beside them, the set of language codes is compared with a
 * written list, and chosen numbers are checked by hand. The sample test depends on integer_samples
 * to turn CLDR's compact lists into numbers.
 */
#include "i18n/plural_rules.h"

#include <gtest/gtest.h>

#include <charconv>
#include <set>
#include <string>
#include <tuple>

#include "i18n/internal/plural_rules_data.h"

namespace {

// Whole numbers of a CLDR @integer list: "0, 2~16, 100, 1c6, …". Ranges are expanded; the
// compact exponent forms (1c6) and the ellipsis are left out.
std::vector<std::uint64_t> integer_samples(std::string_view list) {
  std::vector<std::uint64_t> out;
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view item = list.substr(start, end - start);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    // Moved on before the skip below, so that a skipped item cannot hold the loop in place. After
    // the last item start is one past the size, which ends the loop.
    start = end + 1;
    // The test for an empty item comes first because item[0] is read last. "1c6" is caught by its
    // letter, the ellipsis by not starting with a digit.
    if (item.empty() || item.find('c') != std::string_view::npos || item.find('e') != std::string_view::npos ||
        !(item[0] >= '0' && item[0] <= '9')) {
      continue;
    }
    const std::size_t tilde = item.find('~');
    std::uint64_t low = 0, high = 0;
    // from_chars stops at the first character that is no digit, so "2~16" gives 2 here and 16 from
    // the parse after the tilde. An item without a tilde keeps high equal to low and yields one
    // number.
    std::from_chars(item.data(), item.data() + item.size(), low);
    high = low;
    if (tilde != std::string_view::npos) std::from_chars(item.data() + tilde + 1, item.data() + item.size(), high);
    for (std::uint64_t n = low; n <= high; ++n) out.push_back(n);
  }
  return out;
}

TEST(PluralRules, EveryRuleSetAgreesWithItsIntegerSamples) {
  std::size_t checked = 0;
  for (std::string_view locale : intl::plural_rule_locales()) {
    SCOPED_TRACE(std::string(locale));
    const auto rules = intl::PluralRules::for_locale(locale);
    ASSERT_TRUE(rules.has_value()) << "a condition did not parse";
    // The rows of all locales share one table, so those of other locales are passed over. Every
    // sample in a row must come out as that row's category.
    for (const auto& row : intl::detail::kPluralRules) {
      if (row.locale != locale) continue;
      for (std::uint64_t n : integer_samples(row.integer_samples)) {
        EXPECT_EQ(rules->category(n), row.category) << n;
        ++checked;
      }
    }
  }
  // Without a floor the test would also pass if the sample lists expanded to nothing.
  EXPECT_GT(checked, 2000u);
}

TEST(PluralRules, TheLanguageCodesOfThePinnedData) {
  const std::string wanted =
      "af ak am an ar ars as asa ast az bal be bem bez bg bho blo bm bn bo br brx bs ca ce ceb cgg chr ckb cs csw "
      "cv cy da de doi dsb dv dz ee el en eo es et eu fa ff fi fil fo fr fur fy ga gd gl gsw gu guw gv ha haw he hi "
      "hnj hr hsb hu hy ia id ie ig ii io is it iu ja jbo jgo jmc jv jw ka kab kaj kcg kde kea kk kkj kl km kn ko "
      "kok ks ksb ksh ku kw ky lag lb lg lij lkt lld ln lo lt lv mas mg mgo mk ml mn mo mr ms mt my nah naq nb nd ne "
      "nl nn nnh no nqo nr nso ny nyn om or os osa pa pap pcm pl prg ps pt rm ro rof ru rwk sah saq sat sc scn sd "
      "sdh se seh ses sg sgs sh shi si sk sl sma smi smj smn sms sn so sq sr ss ssy st su sv sw syr ta te teo th ti "
      "tig tk tl tn to tpi tr ts tzm ug uk und ur uz ve vec vi vo vun wa wae wo xh xog yi yo yue zh zu";
  std::set<std::string> codes;
  for (std::string_view locale : intl::plural_rule_locales()) {
    // Tags with a region, such as pt-PT, are left out; only bare language codes are compared.
    if (locale.find('-') == std::string_view::npos) codes.emplace(locale);
  }
  std::set<std::string> listed;
  for (std::size_t start = 0; start < wanted.size();) {
    // The last code has no space after it: min turns npos into the size, and start then passes the
    // end.
    const std::size_t end = std::min(wanted.find(' ', start), wanted.size());
    listed.insert(wanted.substr(start, end - start));
    start = end + 1;
  }
  // The set swallows duplicates, so a code written twice in the list shows up here as a lower
  // count.
  EXPECT_EQ(listed.size(), 222u);
  EXPECT_EQ(codes, listed);
}

TEST(PluralRules, Categories) {
  using C = intl::PluralCategory;
  // Endings decide more than size does: in Russian 22 is few but 11 is many, and in Arabic 111 is
  // many through its last two digits while 102 is other. Zero is one in pt but other in pt-PT, so
  // the region's own rules must win over the language's.
  const std::tuple<const char*, std::uint64_t, C> cases[] = {
      {"ru", 1, C::one},       {"ru", 11, C::many},     {"ru", 22, C::few},   {"ru", 0, C::many},
      {"fr", 0, C::one},       {"fr", 1000000, C::many}, {"fr", 2, C::other}, {"pt-PT", 0, C::other},
      {"pt", 0, C::one},       {"ar", 0, C::zero},      {"ar", 102, C::other}, {"ar", 111, C::many},
      {"cy", 6, C::many},      {"sl", 102, C::two},     {"ja", 1, C::other},  {"lv", 0, C::zero},
  };
  for (const auto& [locale, n, want] : cases) {
    SCOPED_TRACE(std::string(locale) + " " + std::to_string(n));
    EXPECT_EQ(intl::PluralRules::for_locale(locale)->category(n), want);
  }
  // An unknown language, a condition without a number and an unknown operand each give no rules at
  // all, not a set that answers other.
  EXPECT_FALSE(intl::PluralRules::for_locale("xx").has_value());
  EXPECT_FALSE(intl::PluralRules::parse({{C::one, "n = "}}).has_value());
  EXPECT_FALSE(intl::PluralRules::parse({{C::one, "q = 1"}}).has_value());
}

}  // namespace
