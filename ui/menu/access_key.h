#pragma once
// The access key of a menu label: the label without its marks and where its key character
// stands. '&' before a character marks it (the last mark wins), "&&" is a literal '&', and a
// '&' at the very end stays as it is. Pure; any thread.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace chrome {

struct AccessKeyLabel {
  std::string text;
  std::optional<std::size_t> key;  // in characters of `text`, not bytes
  bool operator==(const AccessKeyLabel&) const = default;
};

[[nodiscard]] AccessKeyLabel parse_access_key(std::string_view label);

// The key character of a label lower-cased, when it is one ASCII letter or digit (the keys a popup
// answers to); nothing otherwise.
[[nodiscard]] std::optional<char> access_letter(std::string_view label);

// The character a key pressed with Alt is matched against: the access key's character, else the
// label's first, in Unicode lower case (which may be more than one character); "" for an empty
// label.
[[nodiscard]] std::string access_key_char(std::string_view label);

}  // namespace chrome
