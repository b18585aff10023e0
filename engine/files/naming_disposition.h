#pragma once
// The file name a download's answer suggests: its Content-Disposition header, else its address.

#include "core/url.h"

#include <optional>
#include <string>
#include <string_view>

namespace naming {

// The file name a Content-Disposition value states (filename* before filename), or nothing.
[[nodiscard]] std::optional<std::string> disposition_file_name(std::string_view value);
// A safe name from the header's file name, else from the address's last path segment.
[[nodiscard]] std::string name_from_url(std::optional<std::string_view> content_disposition, const url::Url& address);
// As name_from_url, but a debrid service's file name wins when the answer has no
// Content-Disposition header at all.
[[nodiscard]] std::string choose_file_name(std::optional<std::string_view> content_disposition,
                                           const url::Url& address,
                                           std::optional<std::string_view> unlocked_file_name);

}  // namespace naming
