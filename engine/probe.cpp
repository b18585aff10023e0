/*
 * Finds out what an address leads to by making the request a download would make and reading only
 * the head of the answer. probe_for_info picks the FTP or the HTTP path by scheme; both fill a
 * ProbeInfo with size, name, final address and server facts. The HTTP path may first let an
 * unlocker replace the address, and may move the still open answer, with its client and shared
 * state, into the result. The blocking form runs the same probe on a private runtime and drops
 * that open answer while the runtime still lives.
 */
#include "engine/probe.h"

#include "core/runtime.h"
#include "engine/ftp/steps.h"
#include "engine/ftp/target.h"
#include "engine/files/naming.h"
#include "engine/files/naming_disposition.h"
#include "engine/sites/response_inspect.h"
#include "engine/transfer/scheme_table.h"

#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <charconv>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace download {
namespace {

struct Extent {
  std::optional<std::uint64_t> size{};
  bool from_start = false;  // the body begins with the file's first byte
};

Result<Extent> answer_extent(const Answer& answer) {
  switch (answer.status()) {
    case 200:
      return Extent{http::content_length(answer.headers()), true};
    case 206: {
      auto range = parse_content_range(answer.headers());
      if (!range) return std::unexpected(range.error());
      // Content-Length of a 206 covers only the part sent, so the size comes from Content-Range:
      // "bytes 0-99/5000" gives 5000 and from_start true, "bytes 100-199/5000" gives 5000 and
      // false.
      return Extent{range->total, range->first == 0};
    }
    default:
      // Other statuses may still tell a size, but from_start stays false, so their body isn't kept
      // for a download.
      return Extent{http::content_length(answer.headers()), false};
  }
}

struct Sent {
  RequestAnswer answer;
  std::chrono::nanoseconds took{0};
};

// One request attempt with a token of its own: the probe is stopped by abandoning its task.
asio::awaitable<Result<Sent>> send_once(std::shared_ptr<DownloadClient> client, url::Url address,
                                        http::HeaderList headers, std::string user_agent,
                                        std::shared_ptr<const std::string> body) {
  const rt::CancelToken token;
  const auto started = std::chrono::steady_clock::now();
  auto sent = co_await send_request(std::move(headers), std::move(address), std::move(client), std::move(user_agent),
                                    token, std::move(body));
  if (!sent) co_return std::unexpected(sent.error());
  // The clock covers this one attempt, so after a retry the time of the refused first request
  // isn't counted.
  const auto took = std::chrono::steady_clock::now() - started;
  co_return Sent{std::move(*sent), std::chrono::duration_cast<std::chrono::nanoseconds>(took)};
}

bool is_forbidden(const DownloadError& error) {
  // get_if gives null for errors of another kind, so only an HTTP status of 403 qualifies.
  const auto* status = error.get_if<DownloadError::Status>();
  return status && status->status == 403;
}

asio::awaitable<Result<ProbeInfo>> probe_http(rt::Runtime& runtime, http::HeaderList headers, url::Url given,
                                              const DownloadOptions& options, ClientHooks hooks) {
  // Two addresses are carried from here: given stays as the caller wrote it, for kept_answer_fits
  // to compare, while address is the one requested and may be replaced.
  url::Url address = given;
  std::optional<UnlockInfo> unlocked;
  const bool web_scheme = transfer_for(given.scheme()) == TransferKind::Http;
  // The unlocker is passed over for requests with a body and for schemes the transfer table
  // doesn't class as HTTP. The double test is needed because the option can be set and still hold
  // an empty function.
  if (options.unlocker && *options.unlocker && !options.post_body && web_scheme) {
    const Unlocker unlock = *options.unlocker;
    auto answer = co_await unlock(address);
    // An error from the unlocker ends the probe, but a success without a value only means that the
    // address stays as given.
    if (!answer) co_return std::unexpected(answer.error());
    unlocked = std::move(*answer);
    if (unlocked) address = unlocked->address;
  }

  // Both attempts below share the redirect set and the server state, and a kept answer takes them
  // along, so what the first attempt recorded isn't lost.
  auto redirects = std::make_shared<RedirectSet>();
  auto server = std::make_shared<server::ServerState>();
  auto client = build_download_client(runtime, options, address, redirects, server, hooks);
  if (!client) co_return std::unexpected(client.error());
  // headers is copied here, not moved, because the second attempt may need it.
  auto sent = co_await send_once(*client, address, headers, options.user_agent, options.post_body);
  if (!sent && is_forbidden(sent.error()) && options.own_user_agent) {
    DownloadOptions fallback = options;
    fallback.user_agent = *options.own_user_agent;
    // The user agent is part of the options a client is built from, so changing it takes a new
    // client. It replaces the old one, so a kept answer travels with the client that received it.
    client = build_download_client(runtime, fallback, address, redirects, server, hooks);
    if (!client) co_return std::unexpected(client.error());
    sent = co_await send_once(*client, address, headers, fallback.user_agent, options.post_body);
  }
  if (!sent) co_return std::unexpected(sent.error());

  // A reference into sent: everything read through it has to be read before sent->answer is moved
  // into the kept answer.
  Answer& answer = sent->answer.answer;
  // Must come before the snapshot below, or info.server would lack this identity.
  server->note_identity(answer.identity());
  auto extent = answer_extent(answer);
  if (!extent) co_return std::unexpected(extent.error());

  ProbeInfo info;
  info.size = extent->size;
  // The server's own size wins; the unlocker's figure only fills a gap.
  if (!info.size && unlocked) info.size = unlocked->size;
  info.address = answer.address();
  const auto disposition = header_string(answer.headers(), "content-disposition");
  // These views point into disposition and unlocked, so the name is chosen before unlocked is
  // moved away.
  std::optional<std::string_view> disposition_view;
  if (disposition) disposition_view = *disposition;
  std::optional<std::string_view> unlocked_name;
  if (unlocked && unlocked->file_name) unlocked_name = *unlocked->file_name;
  info.file_name = naming::choose_file_name(disposition_view, info.address, unlocked_name);
  info.server = server->snapshot();
  // A body that starts elsewhere can't serve as the beginning of a file; such an answer is dropped
  // when the coroutine ends.
  if (extent->from_start) {
    info.kept_answer.emplace(KeptAnswer{
        .answer = std::move(sent->answer),
        .unlocked = std::move(unlocked),
        .address = std::move(given),
        .client = std::move(*client),
        .redirects = std::move(redirects),
        .server = std::move(server),
        .took = sent->took,
        .received = std::chrono::steady_clock::now(),
    });
  }
  co_return std::move(info);
}

// The target, and with it the parked session, is the probe's alone: the connection closes when the
// probe returns.
asio::awaitable<Result<ProbeInfo>> probe_ftp(rt::Runtime& runtime, http::HeaderList headers, url::Url address,
                                             const DownloadOptions& options) {
  auto target = ftp::parse_address(address, headers, options);
  if (!target) co_return std::unexpected(target.error());
  const rt::CancelToken token;
  // The token is local and nothing here cancels it, so stopping the probe means abandoning its
  // task.
  auto facts = co_await ftp::probe_and_park(runtime, *target, token);
  if (!facts) co_return std::unexpected(facts.error());
  ProbeInfo info;
  info.size = facts->size;
  // Taken after the probe, so that it holds what the session learnt about the server.
  info.server = (*target)->server->snapshot();
  // The name is read from address before the next statement moves it away.
  info.file_name = naming::name_from_url(std::nullopt, address);
  info.address = std::move(address);
  co_return std::move(info);
}

// Turns of the runtime that let a client close what the probe abandoned (an answer's unread body
// is stopped on the client's strand, possibly a turn after the drop) before a private runtime stops.
constexpr int kClosingTurns = 4;

asio::awaitable<Result<ProbeInfo>> probe_dropping_answer(rt::Runtime& runtime, http::HeaderList headers,
                                                         url::Url address, const DownloadOptions& options) {
  auto outcome = co_await probe_for_info(runtime, std::move(headers), std::move(address), options);
  // The kept answer holds a client, which must be gone before the private runtime is. The turns
  // that follow let its closing work run.
  if (outcome) outcome->kept_answer.reset();
  const auto executor = co_await asio::this_coro::executor;
  // Each post puts this coroutine at the back of the executor's queue, so work already waiting
  // there goes first.
  for (int turn = 0; turn < kClosingTurns; ++turn) co_await asio::post(executor, asio::use_awaitable);
  co_return outcome;
}

}  // namespace

asio::awaitable<Result<ProbeInfo>> probe_for_info(rt::Runtime& runtime, http::HeaderList headers, url::Url address,
                                                  const DownloadOptions& options) {
  // Not a coroutine itself: it hands on the awaitable of the overload below, with empty hooks.
  return probe_for_info(runtime, std::move(headers), std::move(address), options, ClientHooks{});
}

asio::awaitable<Result<ProbeInfo>> probe_for_info(rt::Runtime& runtime, http::HeaderList headers, url::Url address,
                                                  const DownloadOptions& options, ClientHooks hooks) {
  if (ftp::is_ftp_scheme(address)) {
    co_return co_await probe_ftp(runtime, std::move(headers), std::move(address), options);
  }
  co_return co_await probe_http(runtime, std::move(headers), std::move(address), options, std::move(hooks));
}

Result<ProbeInfo> probe_for_info_blocking(http::HeaderList headers, url::Url address, const DownloadOptions& options) {
  rt::Runtime runtime(rt::Runtime::Options{.workers = 1, .blocking_threads = 4});
  // Two layers of result: the outer one tells whether the task ran to its end, the inner one what
  // the probe found.
  auto joined =
      rt::block_on(runtime, probe_dropping_answer(runtime, std::move(headers), std::move(address), options));
  if (!joined) {
    // An aborted task is an ordinary outcome and is reported as Cancelled; another join failure
    // has no DownloadError to stand for it, so it is thrown.
    if (joined.error().kind == rt::JoinError::Kind::Aborted) return std::unexpected(DownloadError::Cancelled{});
    throw std::runtime_error(joined.error().message);
  }
  return std::move(*joined);
}

bool kept_answer_fits(const KeptAnswer& kept, const url::Url& address, std::chrono::steady_clock::time_point now) {
  // The limit is strict: an answer 899 s old fits, one exactly 900 s old doesn't. The address
  // compared is the one given to the probe, not the one reached after redirects or unlocking.
  return kept.address.href() == address.href() && now - kept.received < kKeptAnswerLifetime;
}

}  // namespace download
