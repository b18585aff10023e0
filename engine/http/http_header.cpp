#include "engine/http/http_header.h"

#include "engine/files/internal/unicode.h"

#include <algorithm>

namespace http {

bool iequals(std::string_view a, std::string_view b) { return unicode::iequals_ascii(a, b); }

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

bool valid_header_value(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u == '\t' || (u >= 32 && u != 127);
  });
}

}  // namespace http
