/*
 * Tables of locale names, in both POSIX and hyphenated spelling, against the parts, writing
 * scripts and fallback names derived from them. The results are in lower case, and their order is
 * compared too, as it expresses preference.
 */
#include "i18n/language_tags.h"

#include <gtest/gtest.h>

#include "i18n/locale_match.h"

namespace {

using WS = intl::WritingScript;

TEST(SplitLocaleTag, Parts) {
  // The parts are language, script and region. The modifier counts as a script when it follows the
  // codeset; in the reversed spelling of the next case it is lost while the region survives. A
  // variant such as valencia is dropped.
  EXPECT_EQ(intl::split_locale_tag("sr_RS.UTF-8@latin"), (intl::TagParts{"sr", "latn", "rs"}));
  EXPECT_EQ(intl::split_locale_tag("sr_RS@latin.UTF-8"), (intl::TagParts{"sr", std::nullopt, "rs"}));
  EXPECT_EQ(intl::split_locale_tag("zh-Hant-TW"), (intl::TagParts{"zh", "hant", "tw"}));
  EXPECT_EQ(intl::split_locale_tag("es-419"), (intl::TagParts{"es", std::nullopt, "419"}));
  EXPECT_EQ(intl::split_locale_tag("ca-es-valencia"), (intl::TagParts{"ca", std::nullopt, "es"}));
  EXPECT_EQ(intl::split_locale_tag(""), (intl::TagParts{}));
}

TEST(WritingScripts, OfTags) {
  // A script in the tag beats the region: sr_ME is Latin but sr-Cyrl-ME is Cyrillic. Otherwise the
  // region can change the language's usual script, as with ku and ku_IQ. An unknown script code is
  // passed over, and names without a language count as Latin.
  const std::pair<const char*, std::vector<WS>> cases[] = {
      {"sr", {WS::cyrillic}},          {"sr-latn", {WS::latin}},       {"sr_ME", {WS::latin}},
      {"sr_RS.UTF-8@latin", {WS::latin}}, {"sr-Cyrl-ME", {WS::cyrillic}}, {"zh-TW", {WS::han}},
      {"zh_HK", {WS::han}},            {"zh-hans", {WS::han}},         {"zh", {WS::han}},
      {"ja", {WS::han, WS::hiragana, WS::katakana}}, {"ko-Kore", {WS::hangul, WS::han}},
      {"ar", {WS::arabic}},            {"fa-IR", {WS::arabic}},        {"ckb", {WS::arabic}},
      {"he", {WS::hebrew}},            {"yi", {WS::hebrew}},           {"dv", {WS::thaana}},
      {"syr", {WS::syriac}},           {"ku", {WS::latin}},            {"ku_IQ", {WS::arabic}},
      {"pa", {WS::gurmukhi}},          {"pa_PK", {WS::arabic}},        {"sd", {WS::arabic}},
      {"sd_IN", {WS::devanagari}},     {"es-419", {WS::latin}},        {"ca-es-valencia", {WS::latin}},
      {"en-Zzzz-US", {WS::latin}},     {"", {WS::latin}},              {"C", {WS::latin}},
      {"POSIX", {WS::latin}},
  };
  for (const auto& [tag, want] : cases) {
    SCOPED_TRACE(tag);
    EXPECT_EQ(intl::writing_scripts_of_tag(tag), want);
  }
  EXPECT_EQ(intl::default_script_for_region("yue", "cn"), "hans");
  EXPECT_EQ(intl::default_script_for_region("zh", "158"), std::nullopt);
}

TEST(LocaleCandidates, Table) {
  using V = std::vector<std::string>;
  // Candidates run from the most exact name to the most general. zh-Hant-TW ends at zh-hant and
  // sr_ME at sr-latn, without the bare language, which could stand for the other script. pt_PT
  // accepts pt-br as a last resort. An empty name gives one empty candidate, not an empty list.
  const std::pair<const char*, V> cases[] = {
      {"de_DE.UTF-8", {"de-de", "de"}},
      {"zh_TW", {"zh-tw", "zh-hant", "zh"}},
      {"zh", {"zh-hans", "zh"}},
      {"zh_SG", {"zh-sg", "zh-hans", "zh"}},
      {"zh-Hant-TW", {"zh-hant-tw", "zh-hant"}},
      {"pt_PT", {"pt-pt", "pt", "pt-br"}},
      {"pt_BR", {"pt-br", "pt"}},
      {"sr_RS@latin", {"sr-latn-rs", "sr-latn"}},
      {"sr_RS.UTF-8@latin", {"sr-latn-rs", "sr-latn"}},
      {"sr_RS", {"sr-rs", "sr"}},
      {"sr_ME", {"sr-me", "sr-latn-me", "sr-latn"}},
      {"yue_CN", {"yue-cn", "yue-hans-cn", "yue-hans", "yue"}},
      {"ca-ES-valencia", {"ca-es-valencia", "ca-es", "ca"}},
      {"C.UTF-8", {"c"}},
      {"", {""}},
  };
  for (const auto& [name, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(intl::locale_candidates(name), want);
  }
}

}  // namespace
