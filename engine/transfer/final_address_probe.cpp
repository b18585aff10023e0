// Which address serves a download's file now: a one-byte ranged request to the original address,
// walked through the request path's redirects and stand-in pages, accepted only when its last
// answer is a 206 for a file of the expected size.
#include "engine/transfer/internal/final_address_probe.h"

#include "core/ascii.h"
#include "engine/transfer/internal/transfer_context.h"
#include "engine/sites/response_inspect.h"
#include "engine/http/send_request.h"

namespace download {

asio::awaitable<std::optional<ProbedAddress>> probe_final_address(const DownloadOptions& options, url::Url address,
                                                                  http::HeaderList headers, std::uint64_t size,
                                                                  std::shared_ptr<DownloadClient> client,
                                                                  rt::CancelToken token) {
  if (!options.post_body && options.unlocker && *options.unlocker) {
    const Unlocker unlock = *options.unlocker;
    Result<std::optional<UnlockInfo>> answer = co_await unlock(address);
    if (token.is_cancelled() || !answer) co_return std::nullopt;
    std::optional<UnlockInfo>& fresh = *answer;
    if (fresh) {
      address = fresh->address;
      headers.clear();  // the caller's headers were meant for the original address
    }
  }
  std::erase_if(headers, [](const http::Header& h) { return ascii::iequals(h.name, "range"); });
  headers.push_back(http::Header{"Range", "bytes=0-0"});
  auto sent = co_await send_request(std::move(headers), std::move(address), client, options.user_agent, token,
                                    options.post_body);
  if (!sent || sent->answer.status() != 206) co_return std::nullopt;
  auto range = parse_content_range(sent->answer.headers());
  if (!range || !range->total || *range->total != size) co_return std::nullopt;
  ProbedAddress out{sent->answer.address(), std::move(sent->headers)};
  std::erase_if(out.headers, [](const http::Header& h) { return ascii::iequals(h.name, "range"); });
  co_return out;
}

}  // namespace download
