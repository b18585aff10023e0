/*
 * Checks the page address a release names against the project's code host, and opens it only when
 * scheme, host, port and path all fit and it carries no user name or password.
 */
#include "app/updates/release_page.h"

#include <string>

#include "core/log.h"
#include "core/url.h"
#include "store/launch.h"

namespace updates {

bool is_release_page(std::string_view page, const crash::CodeHost& host) {
  const auto address = url::Url::parse(page);
  const auto web = url::Url::parse(host.web_base);
  if (!address || !web || address->scheme() != "https") return false;
  if (!address->username().empty() || !address->password().empty()) return false;
  if (address->host() != web->host() || address->port_or_default() != web->port_or_default()) return false;
  // The closing slash makes the repository name match whole: for owner/app, /owner/app/releases
  // passes and /owner/app2/releases does not.
  return address->path().starts_with("/" + host.repository + "/");
}

bool open_release_page(std::string_view page, const crash::CodeHost& host) {
  if (!is_release_page(page, host)) {
    logging::get("zarodownload::update")
        .warn("the release's page {} is not an https address of {}/{}; it is not opened", page, host.web_base,
              host.repository);
    return false;
  }
  launch::open_with_system(std::string(page));
  return true;
}

}  // namespace updates
