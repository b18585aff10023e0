/*
 * Turns the state of the browser integration into a list of translated pass or fail rows. One
 * function gathers the facts from the settings and the system, and the other builds the rows from
 * its arguments, so it can be run with made-up states. The order is fixed: the setting, the kind
 * of copy, the registration, then the extensions seen.
 */
#include "windows/options/integration_checks.h"

#include <string>

#include "app/texts/ui_language.h"
#include "core/log.h"
#include "i18n/placeholders.h"

namespace extension {

std::vector<app::BrowserCheck> integration_rows(bool advanced_integration, bool portable,
                                                const nmhost::HostRegistration& registration,
                                                const ipc::ExtensionSeen& seen) {
  const auto tr = [](std::string_view english) { return std::string(i18n::tr(english)); };
  std::vector<app::BrowserCheck> rows;
  // The third value is an identifier given with some failed rows; a passed row carries none.
  rows.push_back({tr("Advanced browser integration is on"), advanced_integration,
                  advanced_integration ? std::nullopt : std::optional<std::string>("options")});
  rows.push_back({tr("This is the installed copy, not a portable one"), !portable,
                  portable ? std::optional<std::string>("not-installed") : std::nullopt});
  using State = nmhost::HostRegistration::State;
  // Each listed state adds one row. There is no default branch, so a new state needs its own case
  // or its row will be absent.
  switch (registration.state) {
    case State::Working:
      rows.push_back({tr("The browsers can find Zaro Download"), true, std::nullopt});
      break;
    case State::NotRegistered:
      rows.push_back({tr("The browsers can find Zaro Download"), false, "not-installed"});
      break;
    case State::HostMissing:
      // The path goes to the log because the row's text doesn't name it; this repeats whenever the
      // rows are built.
      logging::get("zarodownload::extension")
          .warn("browser integration: {} is missing", registration.missing_host.string());
      rows.push_back({tr("The helper program the browsers start is missing"), false, "not-installed"});
      break;
  }
  if (seen.empty()) rows.push_back({tr("No browser's extension has connected yet"), false, std::nullopt});
  for (const auto& [browser, version] : seen) {
    // An empty browser name falls back to a general one. With the version empty too, the row reads
    // "Your browser: the extension connected".
    const std::string name = browser.empty() ? tr("Your browser") : browser;
    const std::string_view line =
        version.empty() ? i18n::tr("{browser}: the extension connected") : i18n::tr("{browser}: the extension {version} connected");
    rows.push_back({intl::fill_placeholders(line, {{"browser", name}, {"version", version}}), true, std::nullopt});
  }
  return rows;
}

// The facts are read afresh on each call, while the setting comes from the working copy, so an
// edit not yet saved already shows in the first row.
std::vector<app::BrowserCheck> browser_integration_section(const settings::Settings& working) {
  return integration_rows(working.advanced_integration, ipc::portable_data_dir().has_value(),
                          nmhost::registered_messaging_host(), ipc::read_extension_seen());
}

}  // namespace extension
