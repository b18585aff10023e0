#include "windows/options/option_pages.h"

#include <array>

#include "windows/options/option_page_bodies.h"

namespace options {
namespace {

constexpr std::array<std::string_view, app::kOptionsPages> kKeys{
    "general", "types", "saveto", "downloads", "connection", "proxy",
    "logins",  "accounts", "sounds", "regional", "archives", "remote",
};

// Every hosted page: a folder that builds pages adds its lines here (and its library to this
// folder's link libraries).
constexpr std::array kPages{
    HostedPage{"types", file_types_page},
    HostedPage{"downloads", downloads_page},
    HostedPage{"connection", connection_page},
    HostedPage{"regional", dates_page},
    HostedPage{"archives", archives_page},
};

}  // namespace

std::string_view page_key(std::size_t page) { return page < kKeys.size() ? kKeys[page] : kKeys[9]; }

PageBody page_body(std::string_view key) {
  for (const HostedPage& page : kPages) {
    if (page.key == key) return page.body;
  }
  return nullptr;
}

}  // namespace options
