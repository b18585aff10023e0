#pragma once
// The lines of the browser integration test: whether advanced integration is on in the settings
// being edited, whether this is the installed copy, whether the browsers find the host program
// through its native-messaging manifests, and which browsers' extensions have connected (the data
// folder's marker). Reads the file system, changes nothing. UI thread (translation).
#include <vector>

#include "app/options/options_form.h"
#include "ipc/data_folder.h"
#include "nmhost/registration.h"

namespace extension {

// The lines from what was found, in their order. Logs a warning naming a missing host program.
[[nodiscard]] std::vector<app::BrowserCheck> integration_rows(bool advanced_integration, bool portable,
                                                              const nmhost::HostRegistration& registration,
                                                              const ipc::ExtensionSeen& seen);

// The same from this computer: the portable data folder, the manifests in this user's and the
// system's folders, the data folder's marker.
[[nodiscard]] std::vector<app::BrowserCheck> browser_integration_section(const settings::Settings& working);

}  // namespace extension
