#pragma once
// The one shared record of the debrid services: their base addresses, the program's HTTP client
// that carries every request, the request budget and hold-offs, and the clock they run on. Every
// account client holds it by reference; it outlives them.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "debrid/rate_table.h"
#include "engine/http/download_client.h"

namespace debrid {

struct ServiceHub {
  std::string realdebrid_rest = "https://api.real-debrid.com/rest/1.0/";
  std::string realdebrid_oauth = "https://api.real-debrid.com/oauth/v2/";
  std::string alldebrid = "https://api.alldebrid.com/";
  std::string premiumize = "https://www.premiumize.me/api/";
  std::shared_ptr<const download::DownloadClient> client;
  RateTable rates{};
  std::function<RateTable::Clock::time_point()> now = [] { return RateTable::Clock::now(); };
  // Direct links on this computer or a private network are taken only when the user set the
  // services' addresses to such a place.
  bool allow_local_links = false;
};

// "ZaroDownload/<version>".
[[nodiscard]] std::string user_agent();

// A GET for the address with the program's User-Agent; the caller adds Authorization. Nothing
// when the address does not read.
[[nodiscard]] std::optional<download::ClientRequest> get(const ServiceHub& hub, std::string_view address);
// A POST of the pairs form-encoded in the given order.
[[nodiscard]] std::optional<download::ClientRequest> post_form(
    const ServiceHub& hub, std::string_view address, const std::vector<std::pair<std::string, std::string>>& form);
// Adds "Authorization: Bearer <token>".
void add_bearer(download::ClientRequest& request, std::string_view token);


}  // namespace debrid
