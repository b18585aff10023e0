#pragma once
// Addresses another program may hand over, and what both doors that take them (the browser
// extension's native-messaging host and the assistant's MCP server) must make of each: the address
// they pass on, or why it is malformed. One table for the tests of both.
#include <expected>
#include <string>
#include <vector>

#include "testing/text_case.h"

namespace fixture {

inline std::vector<TextCase<std::expected<std::string, std::string>>> handed_address_cases() {
  const auto malformed = [](const char* code) {
    return std::unexpected("a malformed address: it holds the control character " + std::string(code));
  };
  return {
      {"as it is", "https://files.test/a.zip", "https://files.test/a.zip"},
      {"spaces around", "  https://files.test/a.zip  ", "https://files.test/a.zip"},
      {"a line break after", "https://files.test/a.zip\r\n", "https://files.test/a.zip"},
      {"other white space around", "\u00A0\thttps://files.test/a.zip\u3000", "https://files.test/a.zip"},
      {"a header after a line break", "https://files.test/a.zip\r\nSet-Cookie: s=1", malformed("U+000D")},
      {"a line feed inside", "https://files.test/a\n.zip", malformed("U+000A")},
      {"a tab inside", "https://files.test/a\tb.zip", malformed("U+0009")},
      {"a NUL inside", std::string("https://files.test/a\0.zip", 25), malformed("U+0000")},
      {"an escape inside", "ftp://files.test/\x1B[2Ja.iso", malformed("U+001B")},
      {"DEL inside", "https://files.test/a\x7F.zip", malformed("U+007F")},
  };
}

}  // namespace fixture
