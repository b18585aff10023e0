/*
 * Sends a request and loops until an answer is the file or an error ends it. Each turn first takes
 * a Drive redirect, then settles a refusal kept from an earlier page, then checks the status, and
 * last inspects a web page that may lead on. A turn that goes on replaces the address and refits
 * the headers before the next send. Redirects and page hops have separate counters that last
 * through the whole loop, which bounds it. The small awaitables around it give cancellation and
 * client errors one common form for the callers.
 */
#include "engine/http/send_request.h"

#include "core/ascii.h"
#include "core/runtime.h"
#include "engine/sites/gdrive.h"
#include "engine/http/internal/client_error.h"
#include "engine/http/internal/http_transport.h"
#include "engine/sites/page_rules.h"
#include "engine/sites/response_inspect.h"

#include <algorithm>
#include <charconv>

namespace download {
namespace {

// A refusal held back while the page's open link is tried, with the address of the page that gave
// it.
struct PendingRefusal {
  Refusal refusal;
  url::Url page;
};

// True just for a step from https to another scheme; http to http is none. The callers keep
// cookies from an https answer off such a step.
bool downgrade(const url::Url& from, const url::Url& to) { return from.scheme() == "https" && to.scheme() != "https"; }

// Step 4: a refusal kept from a confirmation page passes only when the open link's answer is an
// HTML page that leads to another direct download.
bool clears_refusal(const Answer& answer, const PendingRefusal& pending) {
  if (answer.status() != 200 || !answer_is_html(answer.headers())) return false;
  const auto direct = gdrive::direct_address(answer.address());
  // A direct address equal to the refused page's own would lead back to the same refusal, so it
  // does not count.
  return direct && direct->href() != pending.page.href();
}

// The Drive-to-Drive hop of step 3, when every condition holds.
std::optional<url::Url> manual_redirect_target(const Answer& answer, std::uint64_t followed) {
  const int status = answer.status();
  // Past the limit the 3xx is not followed and ends in send_request as a status error.
  if (status < 300 || status > 399 || followed >= kMaxManualRedirects) return std::nullopt;
  const auto location = header_text_if_visible(answer.headers(), "location");
  if (!location) return std::nullopt;
  // Location may be relative, so it is resolved against the address that answered, not the one
  // asked.
  auto next = url::Url::parse(*location, answer.address());
  if (!next || !gdrive::both_drive_same_port(answer.address(), *next)) return std::nullopt;
  return std::move(*next);
}

DownloadError status_error(const Answer& answer) {
  const auto status = static_cast<std::uint16_t>(answer.status());
  // Tested before the challenge, so a 429 or 503 that also looks like one still brings the
  // server's wait.
  if (status == 429 || status == 503) return DownloadError::Throttled{status, retry_after(answer.headers())};
  if (is_cloudflare_challenge(status, answer.headers())) return DownloadError::BotCheck{};
  return status_of(status, answer.headers());
}

}  // namespace

asio::awaitable<Result<Answer>> send_or_cancel(std::shared_ptr<const DownloadClient> client, ClientRequest request,
                                               rt::CancelToken token) {
  if (token.is_cancelled()) co_return std::unexpected(DownloadError::Cancelled{});
  co_return co_await client->send(std::move(request), token);
}

asio::awaitable<Result<std::optional<std::string>>> next_chunk_or_cancel(Answer& answer, rt::CancelToken token) {
  if (token.is_cancelled()) co_return std::unexpected(DownloadError::Cancelled{});
  for (;;) {
    auto chunk = co_await answer.response().next_chunk(token);
    if (!chunk) co_return std::unexpected(error_from_client(chunk.error(), ClientError::Stage::Body));
    // An empty piece is not the end of the body, which is an empty optional; callers are spared
    // the difference.
    if (*chunk && (*chunk)->empty()) continue;  // nothing to hand on
    co_return std::move(*chunk);
  }
}

asio::awaitable<Result<bool>> next_chunk_or_cancel(Answer& answer, std::string& into, rt::CancelToken token) {
  if (token.is_cancelled()) co_return std::unexpected(DownloadError::Cancelled{});
  for (;;) {
    auto got = co_await answer.response().next_chunk(into, token);
    if (!got) co_return std::unexpected(error_from_client(got.error(), ClientError::Stage::Body));
    // Here the end is told by false alone, so true with no bytes must not reach the caller.
    if (*got && into.empty()) continue;  // nothing to hand on
    co_return *got;
  }
}

asio::awaitable<Result<std::uint64_t>> next_written_or_cancel(Answer& answer, rt::CancelToken token) {
  if (token.is_cancelled()) co_return std::unexpected(DownloadError::Cancelled{});
  auto got = co_await answer.response().next_written(token);
  if (!got) co_return std::unexpected(error_from_client(got.error(), ClientError::Stage::Body));
  co_return *got;
}

asio::awaitable<Result<void>> sleep_or_cancel(std::chrono::milliseconds wait, rt::CancelToken token) {
  const auto capped = std::min<std::chrono::milliseconds>(wait, kMaxPageWait);
  const bool slept = co_await rt::sleep_for(capped, token);
  if (!slept) co_return std::unexpected(DownloadError::Cancelled{});
  co_return Result<void>{};
}

std::shared_ptr<const std::string> request_body_for(const DownloadOptions& options, bool ask_with_get,
                                                    http::HeaderList& headers) {
  if (!options.post_body) return nullptr;
  if (ask_with_get) {
    // These headers describe a body that the GET will not carry.
    std::erase_if(headers, [](const http::Header& h) {
      return ascii::iequals(h.name, "content-type") || ascii::iequals(h.name, "content-length") ||
             ascii::iequals(h.name, "content-encoding");
    });
    return nullptr;
  }
  return options.post_body;
}

asio::awaitable<Result<RequestAnswer>> send_request(http::HeaderList headers, url::Url address,
                                                    std::shared_ptr<const DownloadClient> client,
                                                    std::string user_agent, rt::CancelToken token,
                                                    std::shared_ptr<const std::string> body) {
  const bool bare = !body;  // without a body the Drive steps and page inspection apply
  if (bare) {
    // Decided from the address alone, before anything is sent.
    if (auto refusal = gdrive::folder_refusal(address)) co_return std::unexpected(DownloadError::Refused{*refusal});
    if (auto direct = gdrive::direct_address(address)) {
      // The headers are fitted while `address` still holds the old value; the next line overwrites
      // it and empties `direct`.
      headers = headers_for_new_address(headers, address, *direct);
      address = std::move(*direct);
    }
  }
  std::uint64_t manual_redirects = 0, page_hops = 0;
  bool open_link_used = false;
  std::optional<PendingRefusal> pending;

  for (;;) {
    ClientRequest request = build_request(*client, address, body, headers, user_agent);
    const auto start = std::chrono::steady_clock::now();
    auto sent = co_await send_or_cancel(client, std::move(request), token);
    if (!sent) co_return std::unexpected(sent.error());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Optional so that the answer can be let go before a page's wait.
    std::optional<Answer> answer(std::move(*sent));
    // A copy, since it is still needed after the answer has been reset.
    const url::Url answered = answer->address();
    const int status = answer->status();

    if (bare) {
      if (auto next = manual_redirect_target(*answer, manual_redirects)) {
        // Fitted in two steps because the client may have followed redirects itself: from the
        // address asked to the one that answered, then to the next.
        headers = headers_for_new_address(headers_for_new_address(headers, address, answered), answered, *next);
        if (!downgrade(answered, *next)) merge_cookies(headers, set_cookie_list(answer->headers()));
        address = std::move(*next);
        ++manual_redirects;
        continue;
      }
    }
    // A Drive redirect above continues without coming here, so the refusal is judged on the first
    // answer that is not followed that way. If that answer does not clear it, the kept refusal is
    // reported even when the status is an error of its own, such as 404.
    if (pending) {
      const PendingRefusal taken = std::move(*pending);
      pending.reset();
      if (!clears_refusal(*answer, taken)) co_return std::unexpected(DownloadError::Refused{taken.refusal});
    }
    if (auto refusal = gdrive::classify_refusal(address, answered, status))
      co_return std::unexpected(DownloadError::Refused{*refusal});
    if (status != 200 && status != 206) co_return std::unexpected(status_error(*answer));

    // From here on the headers belong to `answered`, so later steps start from it and no longer
    // from `address`.
    headers = headers_for_new_address(headers, address, answered);
    const bool html = answer_is_html(answer->headers());
    const bool drive_page = bare && status == 200 && html && !answer->header("content-disposition") &&
                            gdrive::is_file_link(answered);

    if (bare && status == 200 && page_hops < kMaxPageHops) {
      // Read now, because the answer may be gone by the time the cookies are merged.
      const auto page_cookies = set_cookie_list(answer->headers());
      PageView page{answered, header_string(answer->headers(), "refresh"), html, drive_page, std::nullopt};
      // The head is judged first; the body is read only when these rules reach no verdict. A
      // file's body thus stays unread for the caller.
      PageVerdict verdict = walk_rules(head_rules(), page);
      const auto length = http::content_length(answer->headers());
      std::string text;
      // Without a Content-Length the page is read up to the limit; one declared longer is not read
      // at all.
      if (std::holds_alternative<std::monostate>(verdict) && html && (!length || *length <= kMaxPageBytes)) {
        while (text.size() < kMaxPageBytes) {
          auto chunk = co_await next_chunk_or_cancel(*answer, token);
          if (!chunk) co_return std::unexpected(chunk.error());
          if (!*chunk) break;
          text += **chunk;
        }
        // The last piece can overshoot: 262,000 bytes plus a piece of 16,384 make 278,384, cut to
        // 262,144.
        if (text.size() > kMaxPageBytes) text.resize(kMaxPageBytes);
        page.text = text;
        verdict = walk_rules(text_rules(), page);
        if (std::holds_alternative<std::monostate>(verdict)) {
          // Some servers answer the first visit with a page that sets cookies; ask once more.
          merge_cookies(headers, page_cookies);
          address = answered;
          // The body is used up, so this answer cannot be handed out. Setting the counter to its
          // limit keeps the repeated request's page from being inspected, so this second try
          // happens once.
          page_hops = kMaxPageHops;
          continue;
        }
      }
      if (auto* refused = std::get_if<RefusedPage>(&verdict)) {
        // The open link is tried once per request; a second refusal, or a page without such a
        // link, ends here.
        auto open = gdrive::open_link_for(answered);
        if (!open || open_link_used) co_return std::unexpected(DownloadError::Refused{std::move(refused->refusal)});
        open_link_used = true;
        pending = PendingRefusal{std::move(refused->refusal), answered};
        // `refused` points into `verdict`, so its refusal had to be moved out before this
        // assignment. The new verdict is then followed like any other page's.
        verdict = FollowPage{std::move(*open)};
      }
      if (std::holds_alternative<NotTheFile>(verdict)) co_return std::unexpected(DownloadError::GotWebPage{});
      if (auto* follow = std::get_if<FollowPage>(&verdict)) {
        // Let go before the wait, so that the answer is not held while sleeping.
        answer.reset();
        if (follow->delay.count() > 0) {
          auto slept = co_await sleep_or_cancel(follow->delay, token);
          if (!slept) co_return std::unexpected(slept.error());
        }
        headers = headers_for_new_address(headers, answered, follow->address);
        const bool same_site =
            answered.host() == follow->address.host() || gdrive::both_drive_same_port(answered, follow->address);
        // Cookies go along to the same host or between Drive hosts on one port, and not from https
        // to a plainer scheme.
        if (same_site && !downgrade(answered, follow->address)) merge_cookies(headers, page_cookies);
        address = std::move(follow->address);
        ++page_hops;
        continue;
      }
    }
    // Reached when the page hops are used up or the page is too long to read: still a page, not
    // the file.
    if (drive_page) co_return std::unexpected(DownloadError::GotWebPage{});
    RequestAnswer out{std::move(*answer), std::move(headers),
                      std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed)};
    co_return std::move(out);
  }
}

}  // namespace download
