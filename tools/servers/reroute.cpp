/*
 * Moves media addresses in a JSON answer away from CDN hosts that cannot be reached. It collects
 * the hosts named in the answer, derives their alternates from the "mn" query value, tests all of
 * them in parallel with a plain TCP connect, and then confirms each candidate with a small HTTP
 * request before writing it into a format. Formats with no working alternate are dropped and
 * reported. The checker owns the runtime and HTTP client behind those requests and can carry a
 * substitute for the connect test. Two text helpers pick failed hosts and cookie errors out of a
 * tool's messages.
 */
#include "tools/servers/reroute.h"

#include "core/ascii.h"
#include "core/runtime.h"
#include "core/url.h"
#include "engine/http/download_client.h"
#include "engine/http/send_request.h"
#include "engine/net/own_client.h"
#include "engine/net/tcp_connect.h"
#include "tools/process/network_route.h"
#include "tools/process/tool_process.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <nlohmann/json.hpp>
#include <netdb.h>

#include <cstring>
#include <thread>

namespace servers {

struct ServerChecker::Impl {
  std::unique_ptr<rt::Runtime> runtime;
  // Null when the client could not be built; probe_media_url then answers false for every address.
  std::shared_ptr<download::DownloadClient> client;
  std::function<bool(const std::string&)> reachable;
};

ServerChecker::ServerChecker(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ServerChecker::~ServerChecker() {
  if (!impl_) return;
  // The client runs on the runtime, so this reference is released before the runtime shuts down. A
  // moved-from checker has no Impl and returns above.
  impl_->client.reset();
  if (impl_->runtime) impl_->runtime->shutdown();
}
ServerChecker::ServerChecker(ServerChecker&&) noexcept = default;
ServerChecker& ServerChecker::operator=(ServerChecker&&) noexcept = default;

namespace {

// The HTTP probe gets 8 seconds to connect and 8 to read; the plain connect test gets 2 seconds
// for each address of a host.
constexpr auto kProbeTimeout = std::chrono::seconds(8);
constexpr auto kConnectTimeout = std::chrono::seconds(2);

// Value of the first pair whose decoded name is `key`. A name without "=" gives an empty string,
// which callers can tell from a missing name.
std::optional<std::string> query_value(const url::Url& address, std::string_view key) {
  const auto query = address.query();
  if (!query) return std::nullopt;
  std::string_view rest = *query;
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    const auto pair = rest.substr(0, amp);
    const auto eq = pair.find('=');
    if (url::percent_decode(pair.substr(0, eq)) == key) {
      return eq == std::string_view::npos ? std::string() : url::percent_decode(pair.substr(eq + 1));
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

std::map<std::string, std::string> string_headers(const nlohmann::json& format) {
  std::map<std::string, std::string> out;
  const auto it = format.find("http_headers");
  if (it == format.end() || !it->is_object()) return out;
  for (const auto& [name, value] : it->items()) {
    // Values that are not strings are skipped, as get<std::string>() would throw on them.
    if (value.is_string()) out[name] = value.get<std::string>();
  }
  return out;
}

}  // namespace

ServerChecker new_checker() { return new_checker(CheckerHooks{}); }

ServerChecker new_checker(CheckerHooks hooks) {
  auto impl = std::make_unique<ServerChecker::Impl>();
  impl->runtime = std::make_unique<rt::Runtime>(rt::Runtime::Options{.workers = 1, .blocking_threads = 2});
  impl->reachable = hooks.reachable ? hooks.reachable : host_reachable;
  const std::string test_address = std::string("https://www.") + kCdnDomain + "/";
  auto options = net::build_client(dns::DnsConfig{}, proc::current_adapter(), test_address);
  // Failing to set up the client is not reported here: the checker is still returned, and its
  // connect test works without a client.
  if (options) {
    options->connect_timeout = kProbeTimeout;
    options->read_timeout = kProbeTimeout;
    for (const auto& [host, ip] : hooks.pinned) options->hosts.push_back({host, {asio::ip::make_address(ip)}});
    auto client = download::build_standalone_client(*impl->runtime, *options, *url::Url::parse(test_address));
    if (client) impl->client = std::move(*client);
  }
  return ServerChecker(std::move(impl));
}

// Fetches the start of the media file with the format's own headers and accepts any 2xx status.
// Blocks the calling thread until the answer or an error arrives.
bool probe_media_url(ServerChecker& checker, const std::string& address,
                     const std::map<std::string, std::string>& headers) {
  auto& impl = checker.impl();
  if (!impl.client) return false;
  // The range goes into the query, 0-1023 being the first 1024 bytes, and is joined with "&" when
  // the address already has a query.
  const std::string ranged = address + (address.find('?') != std::string::npos ? "&" : "?") + "range=0-1023";
  auto parsed = url::Url::parse(ranged);
  if (!parsed) return false;
  download::ClientRequest request{.address = *parsed, .headers = {}, .body = nullptr};
  for (const auto& [name, value] : headers) request.headers.push_back({name, value});
  auto client = impl.client;
  // The coroutine reads its captures from this lambda object, so `task` has to stay alive until
  // block_on returns.
  auto task = [client, request = std::move(request)]() mutable -> asio::awaitable<bool> {
    rt::CancelToken token;
    auto answer = co_await client->send(std::move(request), token);
    co_return answer && answer->status() >= 200 && answer->status() <= 299;
  };
  auto outcome = rt::block_on(*impl.runtime, task());
  return outcome && *outcome;
}

// True as soon as one resolved address accepts a TCP connection on port 443. Addresses are tried
// in turn, so a host with three silent ones takes about 6 seconds, plus the name lookup, which
// kConnectTimeout does not cover.
bool host_reachable(const std::string& host) {
  addrinfo hints{};
  // Without a socket type, getaddrinfo would list the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), "443", &hints, &found) != 0) return false;
  std::vector<asio::ip::tcp::endpoint> endpoints;
  for (auto* a = found; a; a = a->ai_next) {
    asio::ip::tcp::endpoint e;
    if (a->ai_family == AF_INET || a->ai_family == AF_INET6) {
      // The sockaddr already carries the port in network order, because "443" was passed to
      // getaddrinfo, so copying the bytes fills in the whole endpoint.
      std::memcpy(e.data(), a->ai_addr, a->ai_addrlen);
      if (!e.address().is_unspecified()) endpoints.push_back(e);
    }
  }
  ::freeaddrinfo(found);
  const auto choice = proc::current_adapter();
  for (const auto& endpoint : endpoints) {
    asio::io_context context;
    bool connected = false;
    auto attempt = [&]() -> asio::awaitable<void> {
      auto adapter = choice;
      auto target = endpoint;
      std::optional<std::chrono::nanoseconds> limit = kConnectTimeout;
      auto socket = co_await net::connect_through_adapter(std::move(adapter), target, limit);
      connected = socket.has_value();
    };
    asio::co_spawn(context, attempt(), asio::detached);
    // run() returns once the coroutine has finished, so `connected` is final and the locals
    // captured by reference outlive their use.
    context.run();
    if (connected) return true;
  }
  return false;
}

bool is_cdn_host(std::string_view host) {
  const std::string suffix = std::string(".") + kCdnDomain;
  // The dot in the suffix keeps out names that merely end in the same letters, and the size test
  // keeps out a bare suffix with nothing before it.
  return host.size() > suffix.size() && host.ends_with(suffix);
}

// Walks arrays and objects to any depth and looks at every string value. Strings that are no
// address, lie on another host or lack "mn" are ignored.
void collect_media_hosts(const nlohmann::json& value, std::map<std::string, std::string>& hosts) {
  if (value.is_array() || value.is_object()) {
    for (const auto& item : value) collect_media_hosts(item, hosts);
    return;
  }
  if (!value.is_string()) return;
  const auto& text = value.get_ref<const std::string&>();
  const auto address = url::Url::parse(text);
  if (!address || !is_cdn_host(address->host()) || !query_value(*address, "mn")) return;
  // emplace keeps the first address seen for a host, and that address supplies the alternates to
  // be tested.
  hosts.emplace(std::string(address->host()), text);
}

// Swaps the part between "---" and the next dot for each name listed in "mn". Host "r1---aa.c.net"
// with mn=aa,bb gives "r1---aa.c.net" and "r1---bb.c.net", so the host itself can be in the list.
// A host of another shape or an address without "mn" gives an empty list.
std::vector<std::string> alternate_hosts(const std::string& host, const std::string& media_address) {
  const auto dashes = host.find("---");
  if (dashes == std::string::npos) return {};
  const auto dot = host.find('.', dashes + 3);
  if (dot == std::string::npos) return {};
  const auto address = url::Url::parse(media_address);
  if (!address) return {};
  const auto mn = query_value(*address, "mn");
  if (!mn) return {};
  const std::string prefix = host.substr(0, dashes);
  const std::string rest = host.substr(dot + 1);
  std::vector<std::string> out;
  // A view into `mn`, which must outlive the loop.
  std::string_view list = *mn;
  for (;;) {
    const auto comma = list.find(',');
    out.push_back(prefix + "---" + std::string(list.substr(0, comma)) + "." + rest);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return out;
}

// Short label for a dropped format: "137 (1080p)" with a height, "140 (audio)" when the video
// codec is "none", else the bare id. Height is looked at first, and a missing id leaves that part
// empty.
std::string describe_format(const nlohmann::json& format) {
  std::string id;
  if (const auto it = format.find("format_id"); it != format.end() && it->is_string()) id = it->get<std::string>();
  if (const auto it = format.find("height"); it != format.end() && it->is_number_integer() && it->get<long long>() >= 0) {
    return id + " (" + std::to_string(it->get<long long>()) + "p)";
  }
  if (const auto it = format.find("vcodec"); it != format.end() && it->is_string() && it->get<std::string>() == "none") {
    return id + " (audio)";
  }
  return id;
}

// Edits `answer` in place, and only when some failing host has a reachable alternate; otherwise
// the answer stays as it was and the result is empty.
RerouteResult reroute_formats(nlohmann::json& answer, const std::set<std::string>& known_failing,
                              ServerChecker& checker) {
  std::map<std::string, std::string> hosts;
  collect_media_hosts(answer, hosts);
  // A set, since hosts of one answer often share alternates and each name needs one test.
  std::set<std::string> test_set;
  for (const auto& [host, address] : hosts) {
    test_set.insert(host);
    for (auto& alternate : alternate_hosts(host, address)) test_set.insert(std::move(alternate));
  }
  // Every host at once, one thread each, all joined before going on.
  std::vector<std::string> tested(test_set.begin(), test_set.end());
  // Each thread writes its own element. vector<bool> packs several flags into one byte, so
  // neighbouring writes would race; with char they do not.
  std::vector<char> passed(tested.size(), 0);
  {
    std::vector<std::thread> threads;
    auto& reachable = checker.impl().reachable;
    for (std::size_t i = 0; i < tested.size(); ++i) {
      // Known failing hosts are marked failed without a connection. `reachable` is called from
      // many threads at once, so a function supplied through the hooks must allow that.
      threads.emplace_back([&, i] { passed[i] = !known_failing.contains(tested[i]) && reachable(tested[i]); });
    }
    for (auto& t : threads) t.join();
  }
  std::set<std::string> reachable_set;
  for (std::size_t i = 0; i < tested.size(); ++i) {
    if (passed[i]) reachable_set.insert(tested[i]);
  }
  // Hosts that failed and have at least one alternate that passed. A failing host without one is
  // not listed, so its formats stay in the answer unchanged.
  std::set<std::string> reroute;
  for (const auto& [host, address] : hosts) {
    if (reachable_set.contains(host)) continue;
    for (const auto& alternate : alternate_hosts(host, address)) {
      if (reachable_set.contains(alternate)) {
        reroute.insert(host);
        break;
      }
    }
  }
  RerouteResult result;
  if (reroute.empty() || !answer.is_object() || !answer.contains("formats") || !answer["formats"].is_array()) {
    return result;
  }
  nlohmann::json kept = nlohmann::json::array();
  for (auto& format : answer["formats"]) {
    const auto url_it = format.is_object() ? format.find("url") : format.end();
    const auto address = (url_it != format.end() && url_it->is_string()) ? url::Url::parse(url_it->get<std::string>())
                                                                         : std::expected<url::Url, url::UrlError>(
                                                                               std::unexpected(url::UrlError{}));
    // Entries that are no object, have no readable address or sit on a host not being rerouted are
    // kept as they are, in their order.
    if (!address || !reroute.contains(std::string(address->host()))) {
      kept.push_back(std::move(format));
      continue;
    }
    const std::string old_host(address->host());
    const std::string text = url_it->get<std::string>();
    const auto headers = string_headers(format);
    std::optional<std::string> replacement;
    for (const auto& alternate : alternate_hosts(old_host, text)) {
      // Also passes over the failed host itself, which "mn" may list, and alternates that were not
      // tested because they appear in this address but not in the first one seen for the host.
      if (!reachable_set.contains(alternate)) continue;
      // The host as it stands in the address, before its path (or its port).
      const std::string from = "://" + old_host;
      std::size_t at = text.find(from);
      // A match counts when "/" or ":" follows it, so a longer name that begins with the same host
      // is passed over and the search goes on.
      while (at != std::string::npos && at + from.size() < text.size() && text[at + from.size()] != '/' &&
             text[at + from.size()] != ':') {
        at = text.find(from, at + 1);
      }
      // Without a whole-host match, or with the host at the very end of the text, this alternate
      // is skipped.
      if (at == std::string::npos || at + from.size() >= text.size()) continue;
      std::string moved = text;
      moved.replace(at, from.size(), "://" + alternate);
      if (!url::Url::parse(moved)) continue;
      // An accepted connection does not show that the server will deliver this file, so the moved
      // address is requested before it is used. The first alternate to pass wins.
      if (probe_media_url(checker, moved, headers)) {
        replacement = alternate;
        format["url"] = moved;
        break;
      }
    }
    if (!replacement) {
      // The format is not added to `kept` and so disappears from the answer; its label is what
      // remains.
      result.left_out.push_back(describe_format(format));
      continue;
    }
    const std::pair<std::string, std::string> pair{old_host, *replacement};
    // Many formats can share a host, so each old and new pair is reported once, in the order first
    // used.
    if (std::find(result.replacements.begin(), result.replacements.end(), pair) == result.replacements.end()) {
      result.replacements.push_back(pair);
    }
    kept.push_back(std::move(format));
  }
  answer["formats"] = std::move(kept);
  // This entry was not rewritten above and could still carry addresses on the failed hosts.
  // Erasing a missing key does nothing.
  answer.erase("requested_formats");
  return result;
}

// Names the media hosts in an error text, provided the text contains one of the connection
// phrases, matched with exact case. Without a phrase the set is empty even if hosts are mentioned,
// since the error may have another cause.
std::set<std::string> failed_media_hosts(std::string_view error) {
  static constexpr std::string_view kPhrases[] = {"Failed to resolve", "getaddrinfo", "Unable to connect",
                                                  "timed out",         "Connection refused", "Max retries"};
  std::set<std::string> out;
  if (std::none_of(std::begin(kPhrases), std::end(kPhrases),
                   [&](std::string_view p) { return error.find(p) != std::string_view::npos; })) {
    return out;
  }
  const std::string suffix = std::string(".") + kCdnDomain;
  std::string word;
  // Ends the current word and keeps it if it has the CDN suffix and the "---" that alternate_hosts
  // needs.
  const auto flush = [&] {
    if (word.ends_with(suffix) && word.find("---") != std::string::npos) out.insert(word);
    word.clear();
  };
  for (const char c : error) {
    // Characters that can stand in a host name build the word; quotes, slashes, colons and spaces
    // end it, so "a---b.c.net:443" is cut before the port.
    const bool part = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (part) {
      word += c;
    } else {
      flush();
    }
  }
  // A host at the very end of the text has no separator after it and would be lost without this
  // call.
  flush();
  return out;
}

std::optional<std::string> cookie_error_line(std::string_view shown, std::string_view line) {
  while (line.starts_with("ERROR:")) line.remove_prefix(6);
  while (line.starts_with("WARNING:")) line.remove_prefix(8);
  line = ascii::trim(line);
  // Returns the line without its prefix when it is a cookie error that `shown` does not already
  // contain, so the same message is not displayed twice. The trim above matters for that search,
  // as stray spaces would hide a match.
  if (!proc::is_cookie_error(line) || shown.find(line) != std::string_view::npos) return std::nullopt;
  return std::string(line);
}

}  // namespace servers
