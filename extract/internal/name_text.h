#pragma once
// The name handling the archive rules share: cutting a name by characters, so a base keeps the
// name's own letter case, and reading names that are not UTF-8. (Lower case: utf8::to_lower.)

#include <cstddef>
#include <string>
#include <string_view>

namespace extract::detail {

[[nodiscard]] std::size_t count_chars(std::string_view text);
// `name` less its last `chars` characters (empty when it has fewer).
[[nodiscard]] std::string drop_last_chars(std::string_view name, std::size_t chars);
// The Unicode replacement character for every byte sequence that is not UTF-8.
[[nodiscard]] std::string repair_utf8(std::string_view text);
// IBM code page 437, the zip format's rule for names without the UTF-8 flag.
[[nodiscard]] std::string from_cp437(std::string_view bytes);

}  // namespace extract::detail
