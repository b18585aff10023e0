#pragma once
// Which downloads the program takes over: file-type lists (`auto_types`) and site lists
// (`excluded_sites`, `video_panel_sites`), each one white-space separated text compared without
// regard to ASCII case. Shared by the windowed program and the native-messaging host. Pure.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace capture {

// The built-in type list (the `auto_types` default): 291 entries.
extern const std::string_view DEFAULT_TYPES;
// Three earlier defaults, oldest first; a stored list equal to one is upgraded to DEFAULT_TYPES.
extern const std::array<std::string_view, 3> EARLIER_DEFAULT_TYPES;

// The file type is the text after the last dot; an entry ending in `*` is a prefix.
bool type_matches(std::string_view list, std::string_view file_name);
// `host` in lower case; the entry may carry a scheme, a path and a leading `*.` (domain entry).
bool host_matches_site(std::string_view host, std::string_view entry);
// The narrower test for copied links: `*` alone is ignored, and types that are defaults only
// since the third earlier list are refused.
bool clipboard_type_matches(std::string_view list, std::string_view file_name);
// DEFAULT_TYPES when `stored` holds the same entries as an earlier default (any order and case).
std::optional<std::string> upgrade_type_list(std::string_view stored);
// `list` with `host` appended, unless the host is malformed or the list already covers it.
std::string add_site(std::string_view list, std::string_view host);

}  // namespace capture
