#pragma once
// The Options page of the remote control (remote_page.cpp). UI thread, inside the Options window.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/adapters.h"
#include "windows/options/option_pages.h"

namespace options {

// One entry of the "Listen on" list: what it shows and the address it stores.
struct ListenChoice {
  std::string shown;
  std::string value;
  bool operator==(const ListenChoice&) const = default;
};
// Every address, this computer only, then each adapter's IPv4 and then its IPv6 addresses as
// "name — address"; a saved address (trimmed) that none of them holds is added last as
// "{adapter} (not connected)". Translated, otherwise pure.
[[nodiscard]] std::vector<ListenChoice> listen_choices(std::span<const net::AdapterInfo> adapters, std::string_view saved);

void remote_page(PageContext& page);

}  // namespace options
