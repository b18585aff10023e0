#include <gtest/gtest.h>

#include <string>

#include "core/lower_case.h"

namespace {

TEST(LowerCase, FoldsWithUnicodesFullRulesLanguageNeutral) {
  const std::pair<std::string, std::string> cases[] = {
      {"Report.PDF", "report.pdf"},
      {"", ""},
      {"\xc3\x80\xc3\x89\xc3\x8e", "\xc3\xa0\xc3\xa9\xc3\xae"},               // ÀÉÎ -> àéî
      {"\xd0\x9c\xd0\x98\xd0\xa0", "\xd0\xbc\xd0\xb8\xd1\x80"},               // МИР -> мир
      {"\xc4\xb0stanbul", "i\xcc\x87stanbul"},                                 // İ -> i + combining dot above
      {"I", "i"},                                                              // no Turkish dotless i
      {"\xe1\xba\x9e", "\xc3\x9f"},                                            // capital sharp s -> ß
      {"\xce\x9f\xce\x94\xce\x9f\xce\xa3", "\xce\xbf\xce\xb4\xce\xbf\xcf\x82"},  // ΟΔΟΣ -> οδος, final sigma
      {"\xce\xa3\xce\x91", "\xcf\x83\xce\xb1"},                                // ΣΑ -> σα, not final
      {"\xef\xbc\xa1", "\xef\xbd\x81"},                                        // fullwidth A -> fullwidth a
      {"\xf0\x90\x90\x80", "\xf0\x90\x90\xa8"},                                // Deseret, outside the BMP
      {"\xe6\x97\xa5\xe6\x9c\xac", "\xe6\x97\xa5\xe6\x9c\xac"},                // 日本 has no case
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(utf8::to_lower(text), want) << text;
}

TEST(LowerCase, MalformedBytesBecomeReplacementCharactersFirst) {
  // The same damaged name always folds to the same text, and the result is valid UTF-8.
  EXPECT_EQ(utf8::to_lower("A\xff" "B"), "a\xef\xbf\xbd" "b");
  EXPECT_EQ(utf8::to_lower("\xc3\x80\xc3"), "\xc3\xa0\xef\xbf\xbd");
}

TEST(UpperCase, MapsWithUnicodesFullRulesLanguageNeutral) {
  const std::pair<std::string, std::string> cases[] = {
      {"mp4", "MP4"},
      {"", ""},
      {"\xc3\xa0\xc3\xa9\xc3\xae", "\xc3\x80\xc3\x89\xc3\x8e"},  // àéî -> ÀÉÎ
      {"i", "I"},                                            // no Turkish dotted capital
      {"stra\xc3\x9f" "e", "STRASSE"},                         // ß -> SS, the full rule
      {"\xef\xac\x81", "FI"},                                 // the fi ligature
      {"A\xff", "A\xef\xbf\xbd"},                            // malformed bytes become U+FFFD first
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(utf8::to_upper(text), want) << text;
}

}  // namespace
