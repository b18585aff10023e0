#pragma once
// application/x-www-form-urlencoded text, as the URL Standard's form serializer writes it: letters,
// digits and "*-._" kept, a space as "+", every other byte as %XX (upper case). For request bodies
// and query strings of the services the program talks to.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace form {

[[nodiscard]] std::string encode_text(std::string_view text);
// "name=value" pairs joined with "&", each side encoded.
[[nodiscard]] std::string encode(const std::vector<std::pair<std::string, std::string>>& fields);

}  // namespace form
