#include "tools/process/network_route.h"

#include "core/url.h"

#include "engine/net/proxy_script.h"
#include "engine/net/system_proxy.h"

#include <mutex>
#include <shared_mutex>

namespace proc {
namespace {

struct Slots {
  std::shared_mutex adapter_mu;
  net::AdapterChoice adapter{};
  std::shared_mutex proxy_mu;
  download::ProxySetting proxy = download::ProxyNone{};
  std::shared_mutex dns_mu;
  std::optional<dns::DnsConfig> dns{};
  std::mutex relay_mu;
  std::shared_ptr<relay::LocalRelay> relay{};
};

Slots& slots() {
  static Slots s;
  return s;
}

bool same_choice(const net::AdapterChoice& a, const net::AdapterChoice& b) {
  if (a.is_none() || b.is_none()) return a.is_none() && b.is_none();
  if (a.name_only() || b.name_only()) return a.name_only() && b.name_only() && *a.name_only() == *b.name_only();
  return a.adapter() == b.adapter() || *a.adapter() == *b.adapter();
}

// The proxy address may carry a login ("user:password@"), so it goes into the tool's environment,
// which only the user's own processes can read, and never onto its command line.
std::vector<std::string> through(Command& command, const std::string& proxy) {
  set_proxy_environment(command, proxy);
  return {};
}

std::vector<std::string> system_rule(Command& command, const std::optional<url::Url>& address) {
  const auto target = address ? *address : *url::Url::parse("https://example.com/");
  if (auto proxy = net::system_proxy_for(target)) return through(command, *proxy);
  return {};
}

}  // namespace

void set_proxy_environment(Command& command, const std::string& proxy) {
  for (const char* name : {"HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "http_proxy", "https_proxy", "all_proxy"}) {
    command.set_env(name, proxy);
  }
  command.remove_env("NO_PROXY");
  command.remove_env("no_proxy");
}

void set_adapter(net::AdapterChoice choice) {
  auto& s = slots();
  {
    std::shared_lock read(s.adapter_mu);
    if (same_choice(s.adapter, choice)) return;
  }
  {
    std::unique_lock write(s.adapter_mu);
    s.adapter = std::move(choice);
  }
  std::lock_guard relay_lock(s.relay_mu);
  if (s.relay) s.relay->bump_changes();
}

void set_proxy(download::ProxySetting setting) {
  auto& s = slots();
  {
    std::shared_lock read(s.proxy_mu);
    if (s.proxy == setting) return;
  }
  std::unique_lock write(s.proxy_mu);
  s.proxy = std::move(setting);
}

void set_dns(std::optional<dns::DnsConfig> config) {
  auto& s = slots();
  {
    std::shared_lock read(s.dns_mu);
    if (s.dns == config) return;
  }
  std::unique_lock write(s.dns_mu);
  s.dns = std::move(config);
}

net::AdapterChoice current_adapter() {
  auto& s = slots();
  std::shared_lock read(s.adapter_mu);
  return s.adapter;
}

relay::RelayNetwork relay_network() {
  auto& s = slots();
  relay::RelayNetwork out;
  out.adapter = current_adapter();
  std::shared_lock read(s.dns_mu);
  if (s.dns) out.dns = *s.dns;
  return out;
}

std::shared_ptr<relay::LocalRelay> running_relay() {
  auto& s = slots();
  std::lock_guard lock(s.relay_mu);
  return s.relay;
}

std::expected<std::vector<std::string>, ToolError> network_args(Command& command, ToolForm form,
                                                                const std::optional<std::string>& address) {
  auto& s = slots();
  const auto choice = current_adapter();
  if (const auto* name = choice.name_only()) {
    return std::unexpected(ToolError::adapter(net::adapter_down(*name)));
  }
  if (choice.adapter()) {
    std::shared_ptr<relay::LocalRelay> relay;
    {
      std::lock_guard lock(s.relay_mu);
      if (!s.relay) {
        auto started = relay::LocalRelay::start(relay_network);
        if (!started) return std::unexpected(ToolError::start("the network adapter's relay", started.error().code));
        s.relay = std::move(*started);
      }
      relay = s.relay;
    }
    // The token is the relay's password: the tool reads the address from its environment only.
    set_proxy_environment(command, relay->proxy_address());
    if (form == ToolForm::GalleryDl) return std::vector<std::string>{};
    return std::vector<std::string>{"--downloader",
                                    "rtmp:ffmpeg",
                                    "--downloader",
                                    "ftp:ffmpeg",
                                    "--downloader-args",
                                    "ffmpeg_i:-protocol_whitelist file,crypto,data,http,https,tls,tcp,httpproxy",
                                    "--break-match-filters",
                                    "protocol!*=?rtsp & protocol!*=?mms"};
  }

  std::optional<url::Url> target;
  if (address) {
    if (auto parsed = url::Url::parse(*address)) target = *parsed;
  }
  std::shared_lock read(s.proxy_mu);
  return std::visit(
      [&](const auto& setting) -> std::vector<std::string> {
        using T = std::decay_t<decltype(setting)>;
        if constexpr (std::is_same_v<T, download::ProxyNone>) {
          return {};
        } else if constexpr (std::is_same_v<T, download::ProxySystem>) {
          return system_rule(command, target);
        } else if constexpr (std::is_same_v<T, download::ProxyManual>) {
          const bool use = (!target || target->scheme() == "https") ? setting.https : setting.http;
          if (!use) return {};
          if (!setting.login) return through(command, setting.url);
          auto proxy = url::Url::parse(setting.url);
          if (!proxy) return {};
          // scheme://user:password@host:port, the login percent-encoded.
          const auto encode = [](std::string_view text) { return url::percent_encode(text); };
          std::string with_login = std::string(proxy->scheme()) + "://" + encode(setting.login->user) + ":" +
                                   encode(setting.login->password) + "@" + std::string(proxy->host());
          if (proxy->port()) with_login += ":" + std::to_string(*proxy->port());
          return through(command, with_login);
        } else {
          if (!target) return system_rule(command, target);
          auto answer = pac::run_script(setting.script, *target);
          if (!answer || answer->empty()) return system_rule(command, target);
          const auto& first = answer->front();
          if (first.kind == pac::ProxyEntry::Kind::Direct) return {};
          return through(command, first.address);
        }
      },
      s.proxy);
}

}  // namespace proc
