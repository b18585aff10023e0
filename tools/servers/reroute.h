#pragma once
// Getting yt-dlp's formats around video servers that can't be reached: the CDN servers named in a
// network error, the reachability of a server through the chosen adapter, and the move of each
// format on an unreachable server to a reachable one that proves (by a 1 KiB request) that it
// delivers the same media; formats no reachable server delivers are left out.

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace servers {

inline constexpr const char* kCdnDomain = "googlevideo.com";

// The client of one pass of probes, on a runtime of its own. Probes with no client fail.
class ServerChecker {
 public:
  struct Impl;
  ~ServerChecker();
  ServerChecker(ServerChecker&&) noexcept;
  ServerChecker& operator=(ServerChecker&&) noexcept;
  explicit ServerChecker(std::unique_ptr<Impl> impl);
  [[nodiscard]] Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// Hosts pinned to addresses and a replacement reachability test: for tests.
struct CheckerHooks {
  std::vector<std::pair<std::string, std::string>> pinned{};  // host, IP address
  std::function<bool(const std::string& host)> reachable{};
};

[[nodiscard]] ServerChecker new_checker();
[[nodiscard]] ServerChecker new_checker(CheckerHooks hooks);

// A 2xx answer to a GET of the first 1,024 bytes (8 s at most).
[[nodiscard]] bool probe_media_url(ServerChecker& checker, const std::string& address,
                                   const std::map<std::string, std::string>& headers);
// A TCP connection to port 443 through the tool runs' adapter choice within 2 s per address.
[[nodiscard]] bool host_reachable(const std::string& host);

struct RerouteResult {
  std::vector<std::pair<std::string, std::string>> replacements{};
  std::vector<std::string> left_out{};
  bool operator==(const RerouteResult&) const = default;
};

[[nodiscard]] bool is_cdn_host(std::string_view host);
void collect_media_hosts(const nlohmann::json& value, std::map<std::string, std::string>& hosts);
[[nodiscard]] std::vector<std::string> alternate_hosts(const std::string& host, const std::string& media_address);
[[nodiscard]] RerouteResult reroute_formats(nlohmann::json& answer, const std::set<std::string>& known_failing,
                                            ServerChecker& checker);
[[nodiscard]] std::string describe_format(const nlohmann::json& format);
[[nodiscard]] std::set<std::string> failed_media_hosts(std::string_view error);
[[nodiscard]] std::optional<std::string> cookie_error_line(std::string_view shown, std::string_view line);

}  // namespace servers
