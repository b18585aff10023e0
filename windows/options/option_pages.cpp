/*
 * Resolves the Options window's tab numbers and sub-dialog ids to the functions that draw them,
 * through constant tables searched from the front. A tab number becomes a key in page_key, and
 * page_body turns the key into a body. Because the key links the two, the order of kPages is free,
 * while that of kKeys is not.
 */
#include "windows/options/option_pages.h"

#include <array>

#include "windows/options/option_page_bodies.h"
#include "windows/options/remote_page.h"
#include "windows/options/accounts_page.h"
#include "windows/options/dns_dialog.h"
#include "windows/options/exception_editor.h"
#include "windows/optpages/logins_page.h"
#include "windows/optpages/proxy_page.h"

namespace options {
namespace {

// The position is the page number, which page_tabs.cpp also uses for its captions: 5 is "proxy"
// here and "Proxy / Socks" there. Moving a key alone would show a page under another tab's
// caption.
constexpr std::array<std::string_view, app::kOptionsPages> kKeys{
    "general", "types", "saveto", "downloads", "connection", "proxy",
    "logins",  "accounts", "sounds", "regional", "archives", "remote",
};

// Every hosted page: a folder that builds pages adds its lines here (and its library to this
// folder's link libraries).
constexpr std::array kPages{
    HostedPage{"general", integration_page},
    HostedPage{"types", file_types_page},
    HostedPage{"saveto", saveto_page},
    HostedPage{"downloads", downloads_page},
    HostedPage{"connection", connection_page},
    HostedPage{"proxy", optpages::proxy_page},
    HostedPage{"logins", optpages::logins_page},
    HostedPage{"regional", dates_page},
    HostedPage{"archives", archives_page},
    HostedPage{"remote", remote_page},
    HostedPage{"accounts", accounts_page},
    HostedPage{"sounds", sounds_page},
};

// Every hosted sub-dialog, added the same way.
constexpr std::array kSubDialogs{
    HostedSubDialog{"opt-keys", 400, 160, keys_body, apply_keys},
    HostedSubDialog{"opt-panels", 380, 190, panels_body, apply_panels},
    HostedSubDialog{"opt-addresses", 420, 230, addresses_body, apply_addresses},
    HostedSubDialog{"opt-dns", 400, 312, dns_settings_body, apply_dns_settings},
    HostedSubDialog{"opt-account", 420, 300, account_editor_body, apply_account},
    HostedSubDialog{"opt-exception", 300, 118, exception_body, apply_exception, exception_edits},
    HostedSubDialog{"opt-test", 440, 0, browser_test_body, apply_nothing, nullptr, browser_test_upkeep},
};

}  // namespace

// The pointer leads into a constant table, so it stays valid for the whole run and callers may
// keep it across frames.
const HostedSubDialog* sub_dialog(std::string_view id) {
  for (const HostedSubDialog& d : kSubDialogs) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

// Titles stand apart from kSubDialogs: a new entry there needs a line here too, or its title is
// empty. `edits` matters to "opt-exception" alone.
std::string_view sub_dialog_title(std::string_view id, bool edits) {
  if (id == "opt-keys") return "Keys";
  if (id == "opt-panels") return "Download panels";
  if (id == "opt-addresses") return "Addresses left to the browser";
  if (id == "opt-dns") return "DNS settings";
  if (id == "opt-account") return "Add an account";
  if (id == "opt-exception") return edits ? "Edit exception" : "New exception";
  if (id == "opt-test") return "Test browser integration";
  return {};
}

// A number past the last page falls back to entry 9, "regional", so the index never leaves the
// array.
std::string_view page_key(std::size_t page) { return page < kKeys.size() ? kKeys[page] : kKeys[9]; }

PageBody page_body(std::string_view key) {
  for (const HostedPage& page : kPages) {
    if (page.key == key) return page.body;
  }
  return nullptr;
}

}  // namespace options
