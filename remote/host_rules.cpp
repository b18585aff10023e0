/*
 * Decides which Host and Origin values a request may carry, which addresses to listen on and how
 * addresses are written out. A Host value goes through host_without_port before host_allowed,
 * while origin_allowed needs it with its port. Listen addresses are checked against the adapters
 * the caller hands in, then sorted and freed of repeats with the same ordering that the URL list
 * uses. Nothing is cached here: the computer's name and the clock are read anew at each call.
 */
#include "remote/host_rules.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/ascii.h"
#include "engine/net/adapters.h"

namespace remote {

namespace {

std::optional<asio::ip::address> read_ip(std::string_view text) {
  asio::error_code ec;
  auto ip = asio::ip::make_address(std::string(text), ec);
  if (ec) return std::nullopt;
  return ip;
}

bool is_private(const asio::ip::address& ip) {
  if (ip.is_v4()) {
    const auto b = ip.to_v4().to_bytes();
    return b[0] == 10 || (b[0] == 172 && (b[1] & 0xF0) == 16) || (b[0] == 192 && b[1] == 168);
  }
  return (ip.to_v6().to_bytes()[0] & 0xFE) == 0xFC;
}

// For IPv4 the whole 127 block counts, for IPv6 the single loopback address.
bool is_loopback(const asio::ip::address& ip) {
  if (ip.is_v4()) return ip.to_v4().to_bytes()[0] == 127;
  return ip.to_v6() == asio::ip::address_v6::loopback();
}

// Compares the bytes in network order, so an address starting with 9 comes before one starting
// with 10, which a comparison of their texts would reverse.
bool address_less(const asio::ip::address& a, const asio::ip::address& b) {
  if (a.is_v4() != b.is_v4()) return a.is_v4();
  if (a.is_v4()) return a.to_v4().to_bytes() < b.to_v4().to_bytes();
  return a.to_v6().to_bytes() < b.to_v6().to_bytes();
}

// Returns the whole content, line end included; computer_name trims it. An empty file gives an
// empty string, and one that cannot be opened gives none.
std::optional<std::string> read_first_line_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

// The result is a view into `host` and lives as long as the caller's text. "pc:8443" and "pc:"
// both give "pc", while "pc:x" stays whole, as does a value whose opening bracket is never closed.
std::string_view host_without_port(std::string_view host) {
  host = ascii::trim(host);
  if (host.starts_with('[')) {
    const auto close = host.find(']');
    return close == std::string_view::npos ? host : host.substr(0, close + 1);
  }
  const auto colon = host.rfind(':');
  if (colon == std::string_view::npos) return host;
  const auto tail = host.substr(colon + 1);
  if (std::all_of(tail.begin(), tail.end(), [](char c) { return c >= '0' && c <= '9'; })) return host.substr(0, colon);
  return host;
}

// `host` must come without its port. `computer` is compared as given, so it must be in lower case,
// as computer_name returns it. An entry of `extra` that ends in a dot never matches, because the
// dots are cut from `host` alone.
bool host_allowed(std::string_view host, const std::vector<std::string>& extra, const std::optional<std::string>& computer) {
  while (host.ends_with('.')) host.remove_suffix(1);
  const std::string text = ascii::lower(host);
  std::string_view bare = text;
  while (bare.starts_with('[')) bare.remove_prefix(1);
  while (bare.ends_with(']')) bare.remove_suffix(1);
  if (!bare.empty() && read_ip(bare)) return true;
  if (text == "localhost") return true;
  for (const auto& name : extra)
    if (ascii::iequals(name, text)) return true;
  if (!computer) return false;
  if (text == *computer) return true;
  for (const std::string_view suffix : {".local", ".lan", ".home", ".home.arpa", ".localdomain"})
    if (text == *computer + std::string(suffix)) return true;
  return false;
}

// Looks up the computer's name at each call, which may read a file; the other overload takes a
// name the caller has stored.
bool host_allowed(std::string_view host, const std::vector<std::string>& extra) {
  return host_allowed(host, extra, computer_name());
}

// An empty value passes, so an empty Origin counts as present in origin_allowed and is refused
// there.
bool visible_ascii(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
}

bool origin_allowed(std::optional<std::string_view> origin, std::optional<std::string_view> fetch_site,
                    std::string_view host) {
  bool allowed = true;
  if (fetch_site && visible_ascii(*fetch_site) && ascii::iequals(*fetch_site, "cross-site")) allowed = false;
  if (!origin || !visible_ascii(*origin)) return allowed;
  // Tested before `allowed` is used, so an extension page passes even when the request says it is
  // cross-site. The prefixes are matched with their case.
  for (const std::string_view prefix : {"chrome-extension://", "moz-extension://", "safari-web-extension://"})
    if (origin->starts_with(prefix)) return true;
  // `host` still has its port here, so for "pc.local:8443" the origin must name the same port.
  // Other origins, "null" among them, fall through to the refusal.
  if (ascii::iequals(*origin, "https://" + std::string(host))) return allowed;
  return false;
}

std::optional<std::string> computer_name() {
  std::optional<std::string> raw;
  // A COMPUTERNAME that is set wins even when blank: the result is then none, and the files are
  // not tried.
  if (const char* env = std::getenv("COMPUTERNAME")) {
    raw = env;
  } else {
    raw = read_first_line_file("/proc/sys/kernel/hostname");
    if (!raw) raw = read_first_line_file("/etc/hostname");
  }
  if (!raw) return std::nullopt;
  std::string name = ascii::lower(ascii::trim(*raw));
  if (name.empty() || name.size() >= 64) return std::nullopt;
  return name;
}

// The setting is blank, an IP address or an adapter's name. An IP address must be a loopback one
// or held by an adapter; a name brings in all addresses of the adapters so called, private or not.
// Anything else gives an empty list.
std::vector<asio::ip::address> listen_ips(std::string_view setting, const std::vector<net::AdapterInfo>& adapters) {
  std::vector<asio::ip::address> out;
  setting = ascii::trim(setting);
  if (setting.empty()) {
    for (const auto& adapter : adapters) {
      for (const auto& v4 : adapter.ipv4)
        if (is_private(v4)) out.emplace_back(v4);
      for (const auto& v6 : adapter.ipv6)
        if (is_private(v6)) out.emplace_back(v6);
    }
  } else {
    std::string_view bare = setting;
    while (bare.starts_with('[')) bare.remove_prefix(1);
    while (bare.ends_with(']')) bare.remove_suffix(1);
    if (auto ip = read_ip(bare)) {
      // The unspecified address stands for all interfaces when bound, so it yields no address at
      // all.
      if (ip->is_unspecified()) return {};
      bool held = is_loopback(*ip);
      for (const auto& adapter : adapters) {
        held = held || std::any_of(adapter.ipv4.begin(), adapter.ipv4.end(), [&](const auto& a) { return asio::ip::address(a) == *ip; });
        held = held || std::any_of(adapter.ipv6.begin(), adapter.ipv6.end(), [&](const auto& a) { return asio::ip::address(a) == *ip; });
      }
      if (held) out.push_back(*ip);
    } else {
      for (const auto& adapter : adapters) {
        if (!ascii::iequals(adapter.name, setting)) continue;
        for (const auto& v4 : adapter.ipv4) out.emplace_back(v4);
        for (const auto& v6 : adapter.ipv6) out.emplace_back(v6);
      }
    }
  }
  // std::unique drops equal neighbours alone, so the sort has to come first.
  std::sort(out.begin(), out.end(), address_less);
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<std::string> address_urls(std::vector<asio::ip::tcp::endpoint> endpoints) {
  std::sort(endpoints.begin(), endpoints.end(), [](const auto& a, const auto& b) {
    if (a.address() != b.address()) return address_less(a.address(), b.address());
    return a.port() < b.port();
  });
  endpoints.erase(std::unique(endpoints.begin(), endpoints.end()), endpoints.end());
  std::vector<std::string> out;
  for (const auto& e : endpoints) {
    const auto ip = e.address().to_string();
    out.push_back(e.address().is_v6() ? "https://[" + ip + "]:" + std::to_string(e.port()) + "/"
                                      : "https://" + ip + ":" + std::to_string(e.port()) + "/");
  }
  return out;
}

std::string endpoint_list_text(const std::vector<asio::ip::tcp::endpoint>& endpoints) {
  std::string out = "[";
  for (const auto& e : endpoints) {
    // More than the opening bracket means that an entry is already written.
    if (out.size() > 1) out += ", ";
    const auto ip = e.address().to_string();
    out += (e.address().is_v6() ? "[" + ip + "]" : ip) + ":" + std::to_string(e.port());
  }
  return out + "]";
}

std::uint64_t unix_seconds() {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // A clock set before 1970 gives a negative count, which the cast alone would turn into a huge
  // number.
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

// The division drops the rest, so 86399 gives day 0 and 86400 day 1; the day changes at midnight
// UTC.
std::int64_t day_number() { return static_cast<std::int64_t>(unix_seconds() / 86400); }

}  // namespace remote
