#pragma once
// What lies behind an address before a download is added: the file's size, its name, the address
// the request finally reached and what was learned about the server. HTTP, HTTPS, FTP, FTPS and
// FTPES. The probe goes through the same client, request step and FTP session set-up as a download
// but writes nothing and logs nothing.
//
// Over HTTP(S) an answer that starts at the file's first byte is kept open (KeptAnswer) so the
// download started next for the same address can read on from it instead of asking again.

#include "core/url.h"
#include "engine/download.h"
#include "engine/http/download_client.h"
#include "engine/download_error.h"
#include "engine/http/http_header.h"
#include "engine/http/send_request.h"
#include "engine/http/server.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace rt {
class Runtime;
}

namespace download {

// A kept answer stands in for a download's first request only while it is younger than this.
inline constexpr std::chrono::seconds kKeptAnswerLifetime{900};

// An open answer of the probe with everything needed to go on reading it. The connection stays
// open while this lives; dropping it abandons the unread body and closes the connection. The
// client must not outlive the runtime the probe ran on. Move-only.
struct KeptAnswer {
  RequestAnswer answer;                    // body unread; headers as last sent, cookies merged
  std::optional<UnlockInfo> unlocked{};    // when the unlocker replaced the address
  url::Url address{};                      // as the probe was given it
  std::shared_ptr<DownloadClient> client{};
  std::shared_ptr<RedirectSet> redirects{};
  std::shared_ptr<server::ServerState> server{};
  std::chrono::nanoseconds took{0};        // from sending the request to the answer's head
  std::chrono::steady_clock::time_point received{};
};

struct ProbeInfo {
  std::optional<std::uint64_t> size{};
  url::Url address{};  // after all redirects and forwarding pages (FTP: as given)
  std::string file_name{};  // already safe as a file name
  std::optional<server::ServerSnapshot> server{};  // the server's address and round trip, as learnt
  std::optional<KeptAnswer> kept_answer{};  // HTTP only, when the answer starts at byte 0
};

// Asks what the address leads to. HTTP(S) fails with the client builder's error, the request step's
// error (Status, Throttled, BotCheck, Refused, the wrapped client error...), or BadRange for a 206
// whose Content-Range does not read; a 403 is asked once more with `options.own_user_agent` when
// set. FTP fails with the address's, the connection's or the file probe's error (FtpReply 550 for
// a missing file, Net for the network, Net{Timeout} past the read time-out); its session is closed
// when the probe returns.
// Runs on the awaiting task; aborting that task abandons the probe and everything it opened.
// `options` must outlive the awaitable; the result is the caller's.
asio::awaitable<Result<ProbeInfo>> probe_for_info(rt::Runtime& runtime, http::HeaderList headers, url::Url address,
                                                  const DownloadOptions& options);
// The same with the client's test hooks (extra trusted CA, proxy sources).
asio::awaitable<Result<ProbeInfo>> probe_for_info(rt::Runtime& runtime, http::HeaderList headers, url::Url address,
                                                  const DownloadOptions& options, ClientHooks hooks);

// The probe run to its end on the calling thread with a private single-threaded runtime; the kept
// answer is dropped before it returns. For worker threads outside any runtime. Throws
// std::runtime_error only when the probe's task failed unexpectedly.
[[nodiscard]] Result<ProbeInfo> probe_for_info_blocking(http::HeaderList headers, url::Url address,
                                                        const DownloadOptions& options);

// Whether the kept answer may stand in for the first request of a download of `address`: it was
// asked for the same address text, byte for byte, and received less than 900 s before `now`.
[[nodiscard]] bool kept_answer_fits(const KeptAnswer& kept, const url::Url& address,
                                    std::chrono::steady_clock::time_point now);

}  // namespace download
