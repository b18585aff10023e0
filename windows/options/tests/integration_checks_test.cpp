// The lines of the browser integration test from what was found: each condition met or not, the
// anchor of its remedy, the host program's three answers and the browsers whose extensions
// connected.
#include <gtest/gtest.h>

#include "windows/options/integration_checks.h"

namespace {

using app::BrowserCheck;
using State = nmhost::HostRegistration::State;

TEST(IntegrationChecks, EachConditionWithItsRemedy) {
  const BrowserCheck on{"Advanced browser integration is on", true, std::nullopt};
  const BrowserCheck off{"Advanced browser integration is on", false, "options"};
  const BrowserCheck installed{"This is the installed copy, not a portable one", true, std::nullopt};
  const BrowserCheck portable{"This is the installed copy, not a portable one", false, "not-installed"};
  const BrowserCheck found{"The browsers can find Zaro Download", true, std::nullopt};
  const BrowserCheck not_found{"The browsers can find Zaro Download", false, "not-installed"};
  const BrowserCheck missing{"The helper program the browsers start is missing", false, "not-installed"};
  // The one unmet condition here without a remedy anchor, so a false result doesn't imply that a
  // fix is set.
  const BrowserCheck none_seen{"No browser's extension has connected yet", false, std::nullopt};
  // Each case pairs the four inputs with the full expected list, in order: the setting, the kind
  // of copy, the host program, then one line per extension seen or a single line when there is
  // none. In "versions and names", an empty version leaves the number out of the sentence, and an
  // empty browser name becomes "Your browser". The path given with HostMissing doesn't appear in
  // the expected line.
  const struct {
    const char* name;
    bool advanced, portable;
    nmhost::HostRegistration registration;
    ipc::ExtensionSeen seen;
    std::vector<BrowserCheck> rows;
  } kCases[] = {
      {"all well", true, false, {State::Working}, {{"Chromium", "1.4.0"}},
       {on, installed, found, {"Chromium: the extension 1.4.0 connected", true, std::nullopt}}},
      {"nothing yet", false, false, {State::NotRegistered}, {}, {off, installed, not_found, none_seen}},
      {"portable, host gone", true, true, {State::HostMissing, "/opt/zd/zarodownload-nmhost"}, {},
       {on, portable, missing, none_seen}},
      {"versions and names", true, false, {State::Working}, {{"Firefox", ""}, {"", "2.0"}},
       {on, installed, found, {"Firefox: the extension connected", true, std::nullopt},
        {"Your browser: the extension 2.0 connected", true, std::nullopt}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto rows = extension::integration_rows(c.advanced, c.portable, c.registration, c.seen);
    // Must stop the test on a mismatch: the loop below indexes c.rows by the size of rows, and a
    // longer result would read past its end.
    ASSERT_EQ(rows.size(), c.rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // Fields are compared one by one, with the row's index printed, so a failure tells which
      // part of which line differs.
      EXPECT_EQ(rows[i].text, c.rows[i].text) << i;
      EXPECT_EQ(rows[i].ok, c.rows[i].ok) << i;
      EXPECT_EQ(rows[i].fix, c.rows[i].fix) << i;
    }
  }
}

}  // namespace
