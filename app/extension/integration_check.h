#pragma once
// The lines of the "Test browser integration" window: each condition a browser's download needs
// to reach the program (the setting, an installed copy, the host registered with the browsers,
// an extension that connected), met or not, with the help page's anchor that explains a fix.
// Draws nothing; UI thread (it reads the manifests and the marker file).

#include <optional>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "ipc/data_folder.h"
#include "nmhost/registration.h"

namespace extension {

struct IntegrationCheck {
  std::string text;              // translated
  std::optional<std::string> fix{};  // "options" or "not-installed", on unmet lines with a remedy
  bool ok = false;
  bool operator==(const IntegrationCheck&) const = default;
};

// What the lines are made from.
struct IntegrationFacts {
  bool portable = false;
  nmhost::HostRegistration registration{};
  ipc::ExtensionSeen seen{};
};
[[nodiscard]] IntegrationFacts this_computer_facts();

[[nodiscard]] std::vector<IntegrationCheck> browser_integration_section(const settings::Settings& settings,
                                                                         const IntegrationFacts& facts);
[[nodiscard]] std::vector<IntegrationCheck> browser_integration_section(const settings::Settings& settings);

}  // namespace extension
