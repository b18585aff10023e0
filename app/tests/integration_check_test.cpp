// The lines of the browser-integration check, from the settings and what the computer holds: the
// real registration of the host with Chromium (its manifest in a private config home) and the
// marker file the host leaves when an extension connected.
#include <gtest/gtest.h>

#include "texts/tests/texts_env.h"

#include <filesystem>

#include "app/extension/integration_check.h"
#include "nmhost/registration.h"
#include "testing/child_process.h"
#include "ipc/browser_table.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using extension::IntegrationCheck;
using State = nmhost::HostRegistration::State;

// Calls the section builder with hand-made facts, so nothing is looked up on the computer. The
// lines come in a fixed order: the setting, the kind of copy, the host's registration, then the
// browsers.
TEST(IntegrationCheck, LinesByWhatIsMetAndTheirFixes) {
  zdtest::use_language("en");
  settings::Settings s;
  extension::IntegrationFacts facts;
  facts.registration = {State::Working, {}};
  // Each pair is a browser's name and its extension's version, and either may be empty. An empty
  // name is shown as "Your browser", and an empty version drops out of the line, leaving "the
  // extension connected".
  facts.seen = {{"Google Chrome", "1.4.0"}, {"", "2.0"}, {"Mozilla Firefox", ""}};
  // A check holds its text, the key of a fix and whether it is met; a met line carries no fix.
  EXPECT_EQ(extension::browser_integration_section(s, facts),
            (std::vector<IntegrationCheck>{{"Advanced browser integration is on", std::nullopt, true},
                                           {"This is the installed copy, not a portable one", std::nullopt, true},
                                           {"The browsers can find Zaro Download", std::nullopt, true},
                                           {"Google Chrome: the extension 1.4.0 connected", std::nullopt, true},
                                           {"Your browser: the extension 2.0 connected", std::nullopt, true},
                                           {"Mozilla Firefox: the extension connected", std::nullopt, true}}));
  s.advanced_integration = false;
  facts = {.portable = true, .registration = {State::HostMissing, "/gone/zarodownload-nmhost"}, .seen = {}};
  // With nothing seen, one unmet line takes the place of the browsers' lines, and it has no fix to
  // offer.
  EXPECT_EQ(extension::browser_integration_section(s, facts),
            (std::vector<IntegrationCheck>{{"Advanced browser integration is on", "options", false},
                                           {"This is the installed copy, not a portable one", "not-installed", false},
                                           {"The helper program the browsers start is missing", "not-installed", false},
                                           {"No browser's extension has connected yet", std::nullopt, false}}));
  // Only the registration changes here. An unregistered host keeps the wording of the met line and
  // turns it to unmet, while a missing program gets a wording of its own.
  facts.registration = {State::NotRegistered, {}};
  EXPECT_EQ(extension::browser_integration_section(s, facts)[2],
            (IntegrationCheck{"The browsers can find Zaro Download", "not-installed", false}));
}

// The host registered for this user: Chromium's manifest in the user's folders is found and names
// a program that exists; once the program is gone the line says so.
TEST(IntegrationCheck, FindsChromiumsManifestOfThisUser) {
  zdtest::use_language("en");
  const fixture::TempFolder home("integration-home");
  const fs::path config = home.path() / ".config";
  const fs::path host = home.path() / "bin" / "zarodownload-nmhost";
  fs::create_directories(host.parent_path());
  fixture::write_text_file(host, "host");
  // Searches the folders again on each call, so the same lambda shows the state before the
  // manifest, with it, and after the program is gone.
  const auto facts = [&] {
    extension::IntegrationFacts got;
    got.registration = nmhost::registered_messaging_host(browsers::manifest_folders(home.path(), config), {});
    return got;
  };
  settings::Settings s;
  EXPECT_EQ(extension::browser_integration_section(s, facts())[2],
            (IntegrationCheck{"The browsers can find Zaro Download", "not-installed", false}));

  const fs::path manifest = config / "chromium" / "NativeMessagingHosts" / "com.zarodownload.host.json";
  fs::create_directories(manifest.parent_path());
  // The manifest names the path of the host file written above, which is how the search gets from
  // one to the other.
  fixture::write_text_file(manifest, nmhost::manifest_text(nmhost::family_of("Chromium"), host));
  EXPECT_EQ(extension::browser_integration_section(s, facts())[2],
            (IntegrationCheck{"The browsers can find Zaro Download", std::nullopt, true}));
  // The manifest stays behind, so this is a registered host without its program, not an
  // unregistered one.
  fs::remove(host);
  EXPECT_EQ(extension::browser_integration_section(s, facts())[2].text, "The helper program the browsers start is missing");
}

}  // namespace
