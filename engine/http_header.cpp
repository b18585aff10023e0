/*
 * Looks up HTTP headers by name without regard to ASCII case; the first match wins, and results
 * point into the caller's headers, which must outlive them.
 */
#include "engine/http_header.h"

#include <algorithm>

namespace http {

bool iequals(std::string_view a, std::string_view b) {
  // Independent of the locale: 'A' (65) becomes 'a' (97), while bytes outside A to Z stay as they
  // are.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

const Header* find_header(std::span<const Header> headers, std::string_view name) {
  for (const auto& h : headers) {
    if (iequals(h.name, name)) return &h;
  }
  return nullptr;
}

std::optional<std::string_view> header_value(std::span<const Header> headers, std::string_view name) {
  if (const Header* h = find_header(headers, name)) return std::string_view(h->value);
  return std::nullopt;
}

}  // namespace http
