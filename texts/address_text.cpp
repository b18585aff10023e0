#include "texts/address_text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <string_view>

#include "core/ascii.h"
#include "i18n/placeholders.h"

namespace i18n {
namespace {

// Whether the character may be shown as itself: a visible non-ASCII character (no control,
// format, separator or unassigned one, which could hide or reorder what the address says).
bool shown_as_itself(UChar32 c) {
  if (c < 0x80) return false;
  switch (u_charType(c)) {
    case U_CONTROL_CHAR: case U_FORMAT_CHAR: case U_SPACE_SEPARATOR: case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR: case U_UNASSIGNED: case U_PRIVATE_USE_CHAR: case U_SURROGATE:
      return false;
    default: return true;
  }
}

// One run of "%XX" escapes, `bytes` their values: the characters shown as themselves decoded,
// the rest as they were written.
void append_run(std::string& out, std::string_view written, const std::string& bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int32_t>(bytes.size());
  for (std::int32_t i = 0; i < length;) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(data, i, length, c);
    if (c >= 0 && shown_as_itself(c)) {
      out.append(bytes, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
    } else {
      out.append(written.substr(static_cast<std::size_t>(start) * 3, static_cast<std::size_t>(i - start) * 3));
    }
  }
}

}  // namespace

std::string readable_address(const url::Url& address) {
  const std::string& href = address.href();
  // The scheme and authority stay as they are (a host is shown in its ASCII form).
  std::size_t from = 0;
  if (const std::size_t slashes = href.find("://"); slashes != std::string::npos) {
    from = href.find_first_of("/?#", slashes + 3);
    if (from == std::string::npos) return href;
  }
  std::string out = href.substr(0, from);
  for (std::size_t i = from; i < href.size();) {
    const std::size_t start = i;
    std::string bytes;
    while (i + 2 < href.size() && href[i] == '%' && ascii::hex_value(href[i + 1]) >= 0 && ascii::hex_value(href[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(ascii::hex_value(href[i + 1]) * 16 + ascii::hex_value(href[i + 2])));
      i += 3;
    }
    if (bytes.empty()) {
      out.push_back(href[i++]);
      continue;
    }
    append_run(out, std::string_view(href).substr(start, i - start), bytes);
  }
  return out;
}

std::string shown_address(const url::Url& address) {
  std::string text = readable_address(address);
  if (!address.password().empty()) {
    // The scheme and authority are as written in the address: its ":password@" is there once.
    const std::string secret = ":" + std::string(address.password()) + "@";
    if (const auto at = text.find(secret); at != std::string::npos) text.erase(at, secret.size() - 1);
  }
  return intl::isolate_ltr(text);
}

std::string shown_address(std::string_view address) {
  if (auto parsed = url::Url::parse(address)) return shown_address(*parsed);
  if (auto magnet = url::Url::magnet(address)) return shown_address(*magnet);
  return intl::isolate_ltr(address);
}

}  // namespace i18n
