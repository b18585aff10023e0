/*
 * Compares a link with its page by parsed scheme and host, and gives none when a value is missing
 * or an address can't be parsed.
 */
#include "app/requests/link_cookies.h"

#include "core/url.h"

namespace app {

std::optional<std::string> cookies_for_link(std::string_view link, const std::optional<std::string>& page,
                                            const std::optional<std::string>& cookies) {
  if (!page || !cookies) return std::nullopt;
  const auto link_url = url::Url::parse(link);
  const auto page_url = url::Url::parse(*page);
  if (!link_url || !page_url) return std::nullopt;
  // An http page's cookies may go to an https link, not the reverse.
  if (page_url->scheme() == "https" && link_url->scheme() != "https") return std::nullopt;
  // Hosts are kept lower-case by the parser.
  if (link_url->host() != page_url->host()) return std::nullopt;
  return *cookies;
}

}  // namespace app
