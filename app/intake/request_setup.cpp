#include "app/intake/request_setup.h"

#include <cstdint>
#include <span>


#include "core/ascii.h"
#include "core/utf8.h"
#include "engine/ftp/target.h"
#include "engine/http/base64.h"
#include "engine/sites/response_inspect.h"

namespace app {
namespace {

std::optional<settings::Login> address_login(const url::Url& address) {
  if (!ftp::is_ftp_scheme(address) || address.password().empty()) return std::nullopt;
  return settings::Login{.user = utf8::lossy(url::percent_decode(address.username())),
                         .password = utf8::lossy(url::percent_decode(address.password()))};
}

void add_header(http::HeaderList& headers, std::string name, std::string value) {
  if (!http::valid_header_value(value)) return;
  headers.push_back(http::Header{std::move(name), std::move(value)});
}

bool same_origin(const url::Url& a, const url::Url& b) {
  return a.scheme() == b.scheme() && a.host() == b.host() && a.port_or_default() == b.port_or_default();
}

}  // namespace

std::string basic_authorization(const settings::Login& login) {
  const std::string pair = login.user + ":" + login.password;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(pair.data());
  return "Basic " + base64::encode(std::span<const std::uint8_t>(bytes, pair.size()));
}

std::optional<std::string> referrer_for(std::string_view referrer, const url::Url& address) {
  const auto page = url::Url::parse(referrer);
  if (!page || (page->scheme() != "http" && page->scheme() != "https")) return std::nullopt;
  if (page->scheme() == "https" && address.scheme() == "http") return std::nullopt;
  if (same_origin(*page, address)) {
    std::string text = std::string(page->scheme()) + "://" + std::string(page->host());
    if (page->port()) text += ":" + std::to_string(*page->port());
    text += page->path();
    if (const auto query = page->query()) text += "?" + std::string(*query);
    return text;
  }
  std::string origin = std::string(page->scheme()) + "://" + std::string(page->host());
  if (page->port()) origin += ":" + std::to_string(*page->port());
  return origin + "/";
}

RequestSetup request_setup(const RequestContext& context, const url::Url& address,
                           const std::optional<settings::Login>& login, const ipc::LaunchRequest& handoff) {
  const settings::Settings& s = *context.settings;
  RequestSetup setup{.options = download::default_options(), .headers = {}};

  std::optional<settings::Login> chosen = login;
  if (!chosen) chosen = settings::site_login_for(s, address);
  if (!chosen) chosen = address_login(address);
  if (chosen) add_header(setup.headers, "Authorization", basic_authorization(*chosen));
  if (handoff.referer)
    if (auto referer = referrer_for(*handoff.referer, address)) add_header(setup.headers, "Referer", std::move(*referer));
  if (handoff.cookies) add_header(setup.headers, "Cookie", *handoff.cookies);
  if (handoff.post) {
    setup.options.post_body = std::make_shared<const std::string>(*handoff.post);
    if (handoff.post_type) add_header(setup.headers, "Content-Type", *handoff.post_type);
  }

  if (handoff.user_agent) {
    setup.options.user_agent = *handoff.user_agent;
  } else if (const std::string_view agent = ascii::trim(s.user_agent); !agent.empty()) {
    setup.options.user_agent = std::string(agent);
  }
  setup.options.connections = settings::connections_for(s, address);
  setup.options.proxy = settings::proxy_for_request(s, handoff);
  setup.options.dns = settings::dns_config(s);
  setup.options.adapter = context.adapter;
  setup.options.keep_server_time = s.set_creation_date;
  setup.options.ignore_last_modified = s.ignore_mtime;
  setup.options.ftp_passive = s.ftp_passive;
  setup.options.global_limiter = context.limiter;
  setup.options.hosts_table = context.hosts;
  setup.options.connection_budget = context.budget;
  return setup;
}

}  // namespace app
