#pragma once
// The request settings of one download of the App (headers, body, engine options), taken each
// time the App prepares to talk to a server for it. Reads the App only. UI thread.

#include <optional>

#include "app/app.h"
#include "app/intake/request_setup.h"

namespace app {

// `file_info_given`: the hand-off already named the size or type (resumes pass true); such a
// download is never routed through a debrid account.
[[nodiscard]] RequestSetup intake_url(const App& app, const url::Url& address, const std::optional<settings::Login>& login,
                                      const ipc::LaunchRequest& hand_off, bool file_info_given);

// The same for a download of the list: its own login and the hand-off it came with.
[[nodiscard]] RequestSetup intake_url_for(const App& app, const ListEntry& entry);

}  // namespace app
