/*
 * Trims the text, then scans it byte by byte and refuses it at the first control character; bytes
 * from 0x80 up pass, so UTF-8 text goes through unchanged.
 */
#include "ipc/handed_address.h"

#include "core/white_space.h"

#include <cstdio>

namespace ipc {

std::expected<std::string, std::string> handed_address(std::string_view text) {
  const std::string_view address = white_space::trim(text);
  for (const char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) continue;
    char code[8];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(byte));
    return std::unexpected("a malformed address: it holds the control character " + std::string(code));
  }
  return std::string(address);
}

}  // namespace ipc
