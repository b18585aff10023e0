#pragma once
// An address as a user types it: white space round it ignored, and a host with a dot but no
// scheme ("example.com/file.zip") taken as an https address. Pure; any thread.

#include <expected>
#include <string_view>

#include "core/url.h"

namespace launch {

// The absolute address the text stands for, or the first parse failure. Only a text without a
// scheme, without white space inside and with a dot before its first "/" is completed to https.
[[nodiscard]] std::expected<url::Url, url::UrlError> parse_typed_address(std::string_view text);

}  // namespace launch
