#pragma once
// Refreshes that send a page on to another address: the Refresh answer header and the
// <meta http-equiv="refresh"> tag. Pure; any thread.

#include "core/url.h"

#include <chrono>
#include <optional>
#include <string_view>

namespace html {

struct Refresh {
  std::chrono::milliseconds delay{0};  // at most 10 s
  url::Url target{};
};

inline constexpr std::chrono::seconds kMaxRefreshDelay{10};

// One refresh value ("5; url='next.html'") read against the page's address. Nothing for a bare
// delay, a negative or unreadable delay, a target that does not read, is not http or https, or is
// the page itself.
[[nodiscard]] std::optional<Refresh> parse_meta_refresh(std::string_view value, const url::Url& page_address);
// The first meta refresh tag of the page (bytes read as UTF-8) that gives a refresh.
[[nodiscard]] std::optional<Refresh> find_meta_refresh(std::string_view page, const url::Url& page_address);

}  // namespace html
