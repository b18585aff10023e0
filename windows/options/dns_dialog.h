#pragma once
// The "DNS settings" dialog ("opt-dns") over the connections page: how the program's own lookups
// are sent (plain DNS, over TLS, over HTTPS), the built-in provider's server or the user's own,
// the fallback to the system's DNS, and Test, which asks the chosen servers once on a worker
// thread. OK and Test stay disabled while the form fails its check, whose first problem the
// result line shows. UI thread, inside the Options window's frame.
#include "windows/options/option_pages.h"

namespace options {

// The DNS form as the connections page opens it over the working settings.
void open_dns_dialog(app::OptionsForm& form);

int dns_settings_body(dialog::BodyContext& b, app::OptionsSubDialog& edited);
void apply_dns_settings(const app::OptionsSubDialog& edited, settings::Settings& working);

}  // namespace options
