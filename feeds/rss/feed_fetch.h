#pragma once
// Fetching one feed: the address through the engine's client for the program's own requests
// (network settings, adapter, resolver), the body read up to kMaxFeedBytes, then read as a feed.

#include <asio/awaitable.hpp>

#include <expected>
#include <string>

#include "core/cancel_token.h"
#include "feeds/rss/feed_document.h"

namespace rt {
class Runtime;
}
namespace download {
struct DownloadOptions;
}

namespace rss {

struct FeedFetchError {
  enum class Kind : std::uint8_t {
    TooLarge,  // the body passed the limit; for a feed the text is the English "larger than a feed can be"
    Other,     // the address, the network, the server's status or the document; the text says which
  };
  Kind kind = Kind::Other;
  std::string text{};
};

// The body of a GET for `address` through the engine's client for the program's own requests (with
// the proxy, resolver, adapter, hosts, user agent and time-outs of `options`), at
// most `max_bytes` (TooLarge past it, with the text "larger than the limit"; the rest is not
// read); a status outside 2xx fails with the engine's status text. Runs on a task of `runtime`.
asio::awaitable<std::expected<std::string, FeedFetchError>> fetch_limited(rt::Runtime& runtime,
                                                                          download::DownloadOptions options,
                                                                          std::string address, std::size_t max_bytes,
                                                                          rt::CancelToken token);

// The feed at `address`, or why not. A status outside 2xx fails with the engine's status text.
// Runs on a task of `runtime`; `options` is copied before the first suspension.
asio::awaitable<std::expected<ParsedFeed, FeedFetchError>> fetch_feed(rt::Runtime& runtime,
                                                                      download::DownloadOptions options,
                                                                      std::string address, rt::CancelToken token);

}  // namespace rss
