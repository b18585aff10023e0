/*
 * Builds the HTTP client for release look-ups and reads whole answers through it into memory. A
 * caller makes one client with release_client and hands it to fetch_bytes, or to
 * fetch_signed_list, which fetches twice and then runs the verifier. Failures come back as
 * ToolUpdateError values, and the first one ends the work.
 */
#include "tools/update/fetch.h"

#include <variant>

#include "core/runtime.h"
#include "engine/http/download_client.h"
#include "engine/http/send_request.h"
#include "engine/net/own_client.h"
#include "core/utf8.h"
#include "tools/update/tool_download.h"

#include <fmt/format.h>

namespace tools_update {

std::expected<ClientPtr, ToolUpdateError> release_client(rt::Runtime& runtime, const download::DownloadOptions& options,
                                                         std::string_view address) {
  return release_client(runtime, options, address, kToolUserAgent);
}

std::expected<ClientPtr, ToolUpdateError> release_client(rt::Runtime& runtime, const download::DownloadOptions& options,
                                                         std::string_view address, std::string_view user_agent) {
  auto settings = net::build_client(options.dns, options.adapter, address);
  // A failure here is reported as an adapter error, whereas the later ones in this function are
  // network errors.
  if (!settings) return std::unexpected(ToolUpdateError::adapter(settings.error()));
  settings->user_agent = std::string(user_agent);
  settings->hosts = options.hosts;
  // A proxy the user chose carries these look-ups as it carries the files they lead to.
  if (!std::holds_alternative<download::ProxySystem>(options.proxy)) settings->proxy = options.proxy;
  auto parsed = url::Url::parse(address);
  if (!parsed) return std::unexpected(ToolUpdateError::network(std::string(parsed.error().message())));
  auto client = download::build_standalone_client(runtime, *settings, *parsed);
  if (!client) return std::unexpected(ToolUpdateError::network(client.error()));
  return ClientPtr(std::move(*client));
}

asio::awaitable<std::expected<std::string, ToolUpdateError>> fetch_bytes(ClientPtr client, std::string address) {
  auto parsed = url::Url::parse(address);
  if (!parsed) co_return std::unexpected(ToolUpdateError::network(std::string(parsed.error().message())));
  rt::CancelToken token;
  download::ClientRequest request{.address = *parsed, .headers = {}, .body = nullptr};
  auto answer = co_await client->send(std::move(request), token);
  if (!answer) co_return std::unexpected(ToolUpdateError::network(answer.error()));
  // A redirect status that gets this far counts as a failure too, since it is outside 200 to 299.
  if (answer->status() < 200 || answer->status() > 299) {
    co_return std::unexpected(
        ToolUpdateError::network(fmt::format("the server answered {} for {}", answer->status(), parsed->href())));
  }
  std::string body;
  for (;;) {
    auto chunk = co_await download::next_chunk_or_cancel(*answer, token);
    if (!chunk) co_return std::unexpected(ToolUpdateError::network(chunk.error()));
    // A chunk that holds no value marks the end of the body, as opposed to an error, which was
    // handled just above.
    if (!*chunk) break;
    body += **chunk;
    // The size is checked after each chunk, so an endless answer is cut off no matter what length
    // it declared. Exactly 16777216 bytes still pass.
    if (body.size() > kMaxAnswerBytes) {
      co_return std::unexpected(ToolUpdateError::network("the answer from " + parsed->href() + " is too large"));
    }
  }
  co_return body;
}

asio::awaitable<std::expected<std::string, ToolUpdateError>> fetch_signed_list(rt::Runtime& runtime, ClientPtr client,
                                                                               std::string list_address,
                                                                               std::string signature_address,
                                                                               Verifier verifier) {
  // The client is copied, not moved, because the signature is fetched through it as well.
  auto list = co_await fetch_bytes(client, std::move(list_address));
  if (!list) co_return std::unexpected(list.error());
  auto signature = co_await fetch_bytes(client, std::move(signature_address));
  if (!signature) co_return std::unexpected(signature.error());
  // Capturing by reference works because the coroutine waits here, which keeps the list, the
  // signature and the verifier alive in its frame.
  const bool good = co_await rt::run_blocking(runtime, [&] { return verifier(*list, *signature); });
  if (!good) co_return std::unexpected(ToolUpdateError::not_signed());
  // The conversion comes after the check, since the signature covers the bytes as received and
  // replacing invalid ones would change them.
  co_return utf8::lossy(*list);
}

}  // namespace tools_update
