#include "engine/http/http_header.h"

#include "core/ascii.h"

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
  const auto [ptr, ec] = std::from_chars(text->data(), end, n);
  if (text->empty() || ec != std::errc{} || ptr != end) return std::nullopt;
  return n;
}

bool valid_header_value(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u == '\t' || (u >= 32 && u != 127);
  });
}

}  // namespace http
