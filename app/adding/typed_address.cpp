#include "app/adding/typed_address.h"

#include <string>
#include <utility>

#include "core/ascii.h"
#include "core/white_space.h"
#include "engine/sites/response_inspect.h"

namespace app {
namespace {

bool holds_white_space(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (white_space::length_at(text, i) > 0) return true;
  return false;
}

// The text inside one pair of quotes or angle brackets around all of it (an address copied from a
// script, a mail or a document), trimmed again; the text itself otherwise.
std::string_view unquoted(std::string_view text) {
  static constexpr std::pair<std::string_view, std::string_view> kPairs[] = {
      {"\"", "\""}, {"'", "'"}, {"<", ">"}, {"\u201C", "\u201D"}, {"\u2018", "\u2019"}};
  for (const auto& [open, close] : kPairs) {
    if (text.size() >= open.size() + close.size() && text.starts_with(open) && text.ends_with(close))
      return white_space::trim(text.substr(open.size(), text.size() - open.size() - close.size()));
  }
  return text;
}

// "magnet:" in any letter case begins the text.
bool names_magnet(std::string_view text) { return text.size() >= 7 && ascii::lower(text.substr(0, 7)) == "magnet:"; }

}  // namespace

bool one_word(std::string_view text) {
  const std::string_view trimmed = white_space::trim(text);
  return !trimmed.empty() && !holds_white_space(trimmed);
}

std::expected<url::Url, url::UrlError> parse_typed_address(std::string_view text) {
  const std::string_view trimmed = unquoted(white_space::trim(text));
  if (names_magnet(trimmed)) return url::Url::magnet(trimmed);
  auto first = url::Url::parse(trimmed);
  if (first || first.error().kind != url::UrlErrorKind::missing_scheme) return first;
  if (holds_white_space(trimmed)) return first;
  const std::string_view host_part = trimmed.substr(0, trimmed.find('/'));
  if (host_part.find('.') == std::string_view::npos) return first;
  return url::Url::parse("https://" + std::string(trimmed));
}

bool addable_address(const url::Url& address) {
  return address.scheme() == "magnet" || download::is_supported_address(address);
}

}  // namespace app
