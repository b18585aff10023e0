/*
 * Fetches an address into memory under a byte limit and reads the result as a feed. fetch_limited
 * does the network part: it builds a client from the options, sends one request and gathers the
 * body piece by piece. fetch_feed calls it with the feed limit, then passes the body to
 * parse_feed. Every failure on the way comes back as a FeedFetchError, and one token cancels both
 * the wait for the answer and the reading of the body.
 */
#include "feeds/rss/feed_fetch.h"

#include <variant>

#include "core/url.h"
#include "core/utf8.h"
#include "engine/download.h"
#include "engine/http/download_client.h"
#include "engine/http/send_request.h"
#include "engine/net/own_client.h"

namespace rss {
namespace {

FeedFetchError other(std::string text) { return FeedFetchError{FeedFetchError::Kind::Other, std::move(text)}; }

}  // namespace

// The parameters taken by value live in the coroutine's frame across each suspension. runtime is
// only a reference and must outlive the fetch.
asio::awaitable<std::expected<std::string, FeedFetchError>> fetch_limited(rt::Runtime& runtime,
                                                                          download::DownloadOptions options,
                                                                          std::string address, std::size_t max_bytes,
                                                                          rt::CancelToken token) {
  const auto parsed = url::Url::parse(address);
  if (!parsed) co_return std::unexpected(other(std::string(parsed.error().message())));
  // The settings depend on the address too, so it has to be parsed and accepted first.
  auto settings = net::build_client(options.dns, options.adapter, address);
  if (!settings) co_return std::unexpected(other(net::display_adapter_error(settings.error())));
  settings->user_agent = options.user_agent;
  settings->hosts = options.hosts;
  // The proxy the user chose carries feeds as it carries downloads; the system's stays as the
  // client builder made it explicit for the adapter.
  if (!std::holds_alternative<download::ProxySystem>(options.proxy)) settings->proxy = options.proxy;
  settings->connect_timeout = options.connect_timeout;
  settings->read_timeout = options.read_timeout;
  auto client = download::build_standalone_client(runtime, *settings, *parsed);
  if (!client) co_return std::unexpected(other(download::display_error(client.error())));

  download::ClientRequest request = download::build_request(**client, *parsed, nullptr, {}, settings->user_agent);
  auto answer = co_await download::send_or_cancel(*client, std::move(request), token);
  if (!answer) co_return std::unexpected(other(download::display_error(answer.error())));
  const int status = answer->status();
  // Checked before the body is read, so an error page is reported by its status and never reaches
  // the feed parser.
  if (status < 200 || status > 299) {
    co_return std::unexpected(
        other(download::display_error(download::DownloadError::Status{static_cast<std::uint16_t>(status)})));
  }
  std::string body;
  std::string piece;
  for (;;) {
    auto more = co_await download::next_chunk_or_cancel(*answer, piece, token);
    if (!more) co_return std::unexpected(other(download::display_error(more.error())));
    // A false value is the end of the body, while a broken or cancelled transfer is an error
    // above. A partial body is therefore never returned as a whole one.
    if (!*more) break;
    // Refused as soon as it passes the limit; the rest is never read.
    if (body.size() + piece.size() > max_bytes) {
      co_return std::unexpected(FeedFetchError{FeedFetchError::Kind::TooLarge, "larger than the limit"});
    }
    body += piece;
  }
  co_return body;
}

asio::awaitable<std::expected<ParsedFeed, FeedFetchError>> fetch_feed(rt::Runtime& runtime,
                                                                      download::DownloadOptions options,
                                                                      std::string address, rt::CancelToken token) {
  auto body = co_await fetch_limited(runtime, std::move(options), std::move(address), kMaxFeedBytes, token);
  if (!body) {
    // fetch_limited speaks of "the limit" in general; here the text is made specific to feeds and
    // the kind stays TooLarge.
    if (body.error().kind == FeedFetchError::Kind::TooLarge) body.error().text = "larger than a feed can be";
    co_return std::unexpected(std::move(body.error()));
  }
  // parse_feed tells libxml2 that the text is UTF-8, so invalid bytes are replaced before it sees
  // them.
  auto feed = parse_feed(utf8::lossy(*body));
  if (!feed) co_return std::unexpected(other(std::move(feed.error())));
  co_return std::move(*feed);
}

}  // namespace rss
