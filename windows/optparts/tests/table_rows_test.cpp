/*
 * Checks the Options dialog's row builders with fixed inputs and whole-row comparisons, so that
 * both the texts and the order of the columns are pinned.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "texts/regional.h"
#include "windows/optparts/table_rows.h"

namespace {

TEST(OptionTableRows, LoginsDevicesAccountsAndLines) {
  // The "ä" takes two bytes in UTF-8, so this password is five bytes long but must show four
  // stars.
  const std::vector<settings::SiteLogin> logins{{.site = "example.com", .user = "ann", .password = "pä$s"},
                                                {.site = "b.example", .user = "", .password = ""}};
  EXPECT_EQ(options::site_login_rows(logins),
            (std::vector<options::Row>{{"example.com", "ann", "****"}, {"b.example", "", ""}}));

  // Times shown in the user's regional format; the test fixes the zone and the choice.
  const char* old_zone = std::getenv("TZ");
  // Copied before setenv, because the pointer from getenv may no longer be valid once the
  // environment changes.
  const std::optional<std::string> saved_zone = old_zone ? std::optional<std::string>(old_zone) : std::nullopt;
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  regional::apply(settings::Regional{.custom = true, .order = settings::DateOrder::ymd, .clock24 = true});
  // 1767225600 is midnight UTC on 2026-01-01, and the second time is 61 seconds later, hence
  // 00:01:01. Zero is shown as a real date, while UINT64_MAX lies past the year 9999 and gives an
  // empty cell.
  const std::vector<options::DeviceTimes> devices{{.name = "Phone", .added = 1767225600, .seen = 1767225661},
                                                  {.name = "Far", .added = 0, .seen = UINT64_MAX}};
  EXPECT_EQ(options::paired_device_rows(devices),
            (std::vector<options::Row>{{"Phone", "2026-01-01 00:00:00", "2026-01-01 00:01:01"},
                                       {"Far", "1970-01-01 00:00:00", ""}}));
  if (saved_zone)
    ::setenv("TZ", saved_zone->c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();

  std::vector<settings::DebridAccount> accounts(3);
  // Only this account carries a secret; the other two differ in whether the keychain holds their
  // key.
  accounts[0] = {.id = 1, .service = settings::ServiceKind::real_debrid, .user = "ann", .state = "premium", .secret = "t"};
  accounts[1] = {.id = 2, .service = settings::ServiceKind::all_debrid, .user = "bob", .state = "premium"};
  accounts[2] = {.id = 3, .service = settings::ServiceKind::premiumize, .user = "cy", .state = "premium"};
  const auto has = [](std::string_view key) { return key == "debrid/2"; };
  EXPECT_EQ(options::account_rows(accounts, {.has = has, .locked = true}),
            (std::vector<options::Row>{{"Real-Debrid", "ann", "premium"},
                                       {"AllDebrid", "bob", "in the locked keyring"},
                                       {"Premiumize", "cy", "signed out: sign in again"}}));
  // Account 2 again: a held key alone does not give the keyring text, the keychain must be locked
  // too.
  EXPECT_EQ(options::account_rows(accounts, {.has = has, .locked = false})[1][2], "signed out: sign in again");

  struct Case {
    std::string_view text;
    std::vector<std::string> lines;
  };
  // The third text loses both its empty line and the line holding just a tab.
  const std::vector<Case> cases{
      {"", {}},
      {"a\r\nb\n", {"a", "b"}},
      {"  one \n\n\t\r\n two", {"one", "two"}},
      {"x\r", {"x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(options::text_lines(c.text), c.lines) << c.text;
}

}  // namespace
