/*
 * Finds headers by a linear scan and strictly parses two kinds of value, a length and Basic
 * credentials. Both parsers read through header_value, whose view points into the caller's Header
 * objects and must not outlive them. They answer nullopt for a missing header and a malformed one
 * alike, so callers cannot tell the two apart.
 */
#include "engine/http/http_header.h"

#include "core/ascii.h"
#include "core/utf8.h"
#include "engine/http/base64.h"

#include <algorithm>
#include <charconv>

namespace http {

const Header* find_header(std::span<const Header> headers, std::string_view name) {
  for (const auto& h : headers) {
    if (ascii::iequals(h.name, name)) return &h;
  }
  return nullptr;
}

std::optional<std::string_view> header_value(std::span<const Header> headers, std::string_view name) {
  if (const Header* h = find_header(headers, name)) return std::string_view(h->value);
  return std::nullopt;
}

std::optional<std::uint64_t> content_length(std::span<const Header> headers) {
  auto text = header_value(headers, "content-length");
  if (!text) return std::nullopt;
  while (!text->empty() && (text->front() == ' ' || text->front() == '\t')) text->remove_prefix(1);
  while (!text->empty() && (text->back() == ' ' || text->back() == '\t')) text->remove_suffix(1);
  std::uint64_t n = 0;
  const char* end = text->data() + text->size();
  // from_chars stops at the first non-digit without an error, so "12x" is rejected only because
  // ptr falls short of end; overflow shows in ec.
  const auto [ptr, ec] = std::from_chars(text->data(), end, n);
  if (text->empty() || ec != std::errc{} || ptr != end) return std::nullopt;
  return n;
}

bool valid_header_value(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the >= 32 test without
    // this cast.
    const auto u = static_cast<unsigned char>(c);
    return u == '\t' || (u >= 32 && u != 127);
  });
}

std::optional<std::pair<std::string, std::string>> basic_credentials(std::span<const Header> headers) {
  const auto value = header_value(headers, "Authorization");
  if (!value || value->empty() || value->size() < 6) return std::nullopt;
  for (char c : *value) {
    const auto b = static_cast<unsigned char>(c);
    if (!(b == '\t' || (b >= 0x20 && b <= 0x7e))) return std::nullopt;
  }
  const std::string_view scheme = value->substr(0, 6);
  if (scheme != "Basic " && scheme != "basic ") return std::nullopt;
  const auto decoded = base64::decode(ascii::trim(value->substr(6)));
  if (!decoded) return std::nullopt;
  const std::string text(decoded->begin(), decoded->end());
  if (!utf8::valid(text)) return std::nullopt;
  // The first colon splits: "joe:a:b" gives user "joe" and password "a:b". Either side may be
  // empty.
  const auto colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  return std::pair{text.substr(0, colon), text.substr(colon + 1)};
}

}  // namespace http
