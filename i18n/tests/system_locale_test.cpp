/*
 * Checks how environment variables select the interface languages and the regional number
 * settings. Each test passes a made-up environment as a lookup function, so the process's own
 * variables play no part, but the separators still come from the locales installed on the machine.
 */
#include "i18n/system_locale.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace {

// The lambda owns the map, so it can outlive the call. A variable set to "" is returned as an
// empty string and only a missing one as nullopt.
intl::EnvLookup env_of(std::map<std::string, std::string> values) {
  return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
    const auto it = values.find(std::string(name));
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

TEST(SystemLocale, PreferredUiLanguages) {
  EXPECT_EQ(intl::preferred_ui_languages(env_of({{"LANGUAGE", "pt_BR::de"}, {"LANG", "fr_FR.UTF-8"}})),
            (std::vector<std::string>{"pt_BR", "de", "fr_FR.UTF-8"}));
  // An empty LC_ALL counts as unset, so LC_MESSAGES decides and LANG is not added after it.
  EXPECT_EQ(intl::preferred_ui_languages(env_of({{"LC_ALL", ""}, {"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "de"}})),
            std::vector<std::string>{"ja_JP.UTF-8"});
  EXPECT_TRUE(intl::preferred_ui_languages(env_of({})).empty());
}

// glibc's data for real locales (locales-all) gives the separators.
TEST(SystemLocale, RegionalSettingsFromGlibc) {
  const std::optional<std::string> none;
  // LC_ALL beats LC_NUMERIC, which beats LANG. A locale glibc lacks keeps its tag but gets no
  // separators.
  const std::tuple<std::map<std::string, std::string>, intl::LocaleInfo> cases[] = {
      {{{"LANG", "de_DE.UTF-8"}}, {"de-DE", ",", "."}},
      {{{"LANG", "en_US.UTF-8"}, {"LC_NUMERIC", "de_DE.UTF-8"}}, {"de-DE", ",", "."}},
      {{{"LC_ALL", "en_US.UTF-8"}, {"LC_NUMERIC", "de_DE.UTF-8"}}, {"en-US", ".", ","}},
      {{{"LANG", "fr_FR.UTF-8"}}, {"fr-FR", ",", "\xE2\x80\xAF"}},
      {{{"LANG", "de_CH.UTF-8"}}, {"de-CH", ".", "\xE2\x80\x99"}},
      {{{"LANG", "ar_EG.UTF-8"}}, {"ar-EG", ".", ","}},
      {{{"LANG", "C"}}, {"en-US", ".", ""}},
      {{{"LANG", "POSIX"}}, {"en-US", ".", ""}},
      {{}, {"en-US", none, none}},
      {{{"LANG", "xx_YY.UTF-8"}}, {"xx-YY", none, none}},  // glibc doesn't know it
      {{{"LANG", "fr_FR"}}, {"fr-FR", ",", none}},  // Latin-1: its no-break space is no UTF-8
  };
  for (const auto& [env, want] : cases) {
    SCOPED_TRACE(want.tag);
    EXPECT_EQ(intl::read_system_regional(env_of(env)), want);
  }
}

}  // namespace
