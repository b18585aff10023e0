#include "store/typed_address.h"

#include <string>

#include "core/white_space.h"

namespace launch {

std::expected<url::Url, url::UrlError> parse_typed_address(std::string_view text) {
  const std::string_view trimmed = white_space::trim(text);
  auto parsed = url::Url::parse(trimmed);
  if (parsed || parsed.error().kind != url::UrlErrorKind::missing_scheme) return parsed;
  for (std::size_t at = 0; at < trimmed.size(); ++at) {
    if (white_space::length_at(trimmed, at) != 0) return parsed;
  }
  // Without a slash `find` gives npos and the whole text counts as the host.
  const std::string_view host_part = trimmed.substr(0, trimmed.find('/'));
  if (host_part.find('.') == std::string_view::npos) return parsed;
  return url::Url::parse("https://" + std::string(trimmed));
}

}  // namespace launch
