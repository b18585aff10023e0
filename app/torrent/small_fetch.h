#pragma once
// A small file from a web address into memory, fetched by the program's own download engine so
// the user's proxy, name-resolution, adapter, TLS and retry rules apply. The engine writes into a
// throw-away file in the torrents folder ("fetched-<ns>.part-of-vorq"); a file found larger than
// the caller's limit is stopped early, and every file the engine made is deleted at the end.

#include "engine/download.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <variant>

namespace rt {
class Runtime;
}

namespace torrents {

struct TooLarge {
  bool operator==(const TooLarge&) const = default;
};
struct FetchFailed {
  std::string text;  // ready to show
  bool operator==(const FetchFailed&) const = default;
};
// The bytes, too large, or the failure.
using FetchOutcome = std::variant<std::string, TooLarge, FetchFailed>;

// The largest .torrent fetched: 10 MiB.
inline constexpr std::uint64_t kTorrentFetchLimit = 10 * 1024 * 1024;

// Runs inside the caller's task on `runtime`; a size equal to `limit` is allowed.
asio::awaitable<FetchOutcome> fetch_to_memory(rt::Runtime& runtime, download::DownloadOptions options,
                                              download::DownloadRequest request, std::uint64_t limit);

// A .torrent file: at most 10 MiB, a larger one being "this is not a magnet link or a .torrent file".
asio::awaitable<std::expected<std::string, std::string>> fetch_torrent_file(rt::Runtime& runtime,
                                                                             download::DownloadOptions options,
                                                                             download::DownloadRequest request);

}  // namespace torrents
