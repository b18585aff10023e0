// The lines of the browser-integration check, from the settings and what the computer holds: the
// real registration of the host with Chromium (its manifest in a private config home) and the
// marker file the host leaves when an extension connected.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/extension/integration_check.h"
#include "nmhost/registration.h"
#include "testing/child_process.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using extension::IntegrationCheck;
using State = nmhost::HostRegistration::State;

TEST(IntegrationCheck, LinesByWhatIsMetAndTheirFixes) {
  settings::Settings s;
  extension::IntegrationFacts facts;
  facts.registration = {State::Working, {}};
  facts.seen = {{"Google Chrome", "1.4.0"}, {"", "2.0"}, {"Mozilla Firefox", ""}};
  EXPECT_EQ(extension::browser_integration_section(s, facts),
            (std::vector<IntegrationCheck>{{"Advanced browser integration is on", std::nullopt, true},
                                           {"This is the installed copy, not a portable one", std::nullopt, true},
                                           {"The browsers can find Zaro Download", std::nullopt, true},
                                           {"Google Chrome: the extension 1.4.0 connected", std::nullopt, true},
                                           {"Your browser: the extension 2.0 connected", std::nullopt, true},
                                           {"Mozilla Firefox: the extension connected", std::nullopt, true}}));
  s.advanced_integration = false;
  facts = {.portable = true, .registration = {State::HostMissing, "/gone/zarodownload-nmhost"}, .seen = {}};
  EXPECT_EQ(extension::browser_integration_section(s, facts),
            (std::vector<IntegrationCheck>{{"Advanced browser integration is on", "options", false},
                                           {"This is the installed copy, not a portable one", "not-installed", false},
                                           {"The helper program the browsers start is missing", "not-installed", false},
                                           {"No browser's extension has connected yet", std::nullopt, false}}));
  facts.registration = {State::NotRegistered, {}};
  EXPECT_EQ(extension::browser_integration_section(s, facts)[2],
            (IntegrationCheck{"The browsers can find Zaro Download", "not-installed", false}));
}

// The host registered for this user: Chromium's manifest is found and names a program that exists.
TEST(IntegrationCheck, FindsChromiumsManifestOfThisUser) {
  const fixture::TempFolder home("integration-home");
  const fixture::ScopedEnv home_env("HOME", home.path().string());
  const fixture::ScopedEnv config_env("XDG_CONFIG_HOME", (home.path() / ".config").string());
  const fs::path host = home.path() / "bin" / "zarodownload-nmhost";
  fs::create_directories(host.parent_path());
  fixture::write_text_file(host, "host");
  settings::Settings s;

  const fs::path manifest = home.path() / ".config" / "chromium" / "NativeMessagingHosts" / "com.zarodownload.host.json";
  fs::create_directories(manifest.parent_path());
  fixture::write_text_file(manifest, nmhost::manifest_text(nmhost::family_of("Chromium"), host));
  const auto lines = extension::browser_integration_section(s);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[2], (IntegrationCheck{"The browsers can find Zaro Download", std::nullopt, true}));
  fs::remove(host);
  EXPECT_EQ(extension::browser_integration_section(s)[2].text, "The helper program the browsers start is missing");
}

}  // namespace
