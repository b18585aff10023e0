#include "engine/sites/meta_refresh.h"

#include "core/ascii.h"
#include "engine/sites/html.h"
#include "engine/http/http_header.h"
#include "engine/files/internal/unicode.h"

#include <charconv>
#include <cmath>
#include <string>

namespace html {
namespace {

std::optional<double> read_delay(std::string_view text) {
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (!std::isfinite(v) || v < 0) return std::nullopt;
  return v;
}

bool is_quote(char c) { return c == '\'' || c == '"'; }

}  // namespace

std::optional<Refresh> parse_meta_refresh(std::string_view value, const url::Url& page_address) {
  const auto sep = value.find_first_of(";,");
  if (sep == std::string_view::npos) return std::nullopt;
  const auto seconds = read_delay(unicode::trim(value.substr(0, sep)));
  if (!seconds) return std::nullopt;

  std::string_view target = unicode::trim(value.substr(sep + 1));
  if (target.size() >= 3 && ascii::iequals(target.substr(0, 3), "url")) {
    std::string_view after = unicode::trim_start(target.substr(3));
    if (after.starts_with('=')) target = unicode::trim(after.substr(1));
  }
  if (!target.empty() && is_quote(target.front())) {
    target.remove_prefix(1);
    while (!target.empty() && is_quote(target.back())) target.remove_suffix(1);
  }
  const std::string decoded = decode_entities(target);
  auto address = url::Url::parse(unicode::trim(decoded), page_address);
  if (!address) return std::nullopt;
  if (address->scheme() != "http" && address->scheme() != "https") return std::nullopt;
  if (address->href() == page_address.href()) return std::nullopt;

  const double capped = std::min(*seconds, static_cast<double>(kMaxRefreshDelay.count()));
  const auto delay = std::chrono::milliseconds(static_cast<std::int64_t>(capped * 1000.0));
  return Refresh{delay, std::move(*address)};
}

std::optional<Refresh> find_meta_refresh(std::string_view page, const url::Url& page_address) {
  const std::string text = unicode::lossy(page);
  auto metas = tag_scanner(text, "meta");
  while (auto tag = metas.next()) {
    const auto equiv = tag_attribute(tag->text, "http-equiv");
    if (!equiv || !ascii::iequals(unicode::trim(*equiv), "refresh")) continue;
    const auto content = tag_attribute(tag->text, "content");
    if (!content) continue;
    if (auto refresh = parse_meta_refresh(*content, page_address)) return refresh;
  }
  return std::nullopt;
}

}  // namespace html
