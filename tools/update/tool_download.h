#pragma once
// A tool's release file fetched through the download engine: progress, resume after an
// interruption (the file's name follows from its digest), and the engine's own SHA-256 check,
// repeated on the finished file. Also the origin mark of installed program files.

#include "tools/update/checksum_list.h"
#include "tools/update/update_error.h"

#include <asio/awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace rt {
class Runtime;
}
namespace download {
struct DownloadOptions;
}

namespace tools_update {

inline constexpr const char* kToolUserAgent = "ZaroDownload/0.5.2";

// Bytes done and in total (0 while unknown); written by the fetch, read by a window.
struct ToolProgress {
  std::atomic<std::uint64_t> done{0};
  std::atomic<std::uint64_t> total{0};
};

// The engine's defaults with the tools' user agent and the given network choices.
[[nodiscard]] download::DownloadOptions http_options(const download::DownloadOptions& network);

// "<tool>-<first 8 digest bytes in hex><suffix>".
[[nodiscard]] std::string download_name(std::string_view tool, const Digest& digest, std::string_view suffix);

// Downloads `address` into exactly `target` (its folder exists). BadRelease for an address that
// does not read; BadChecksum (target, part and state files removed) when the file is not the
// digest's; Other with the engine's text for any other engine failure (part and state files kept
// for the next attempt); Disk when the finished file can't be read.
asio::awaitable<std::expected<void, ToolUpdateError>> download_with_engine(rt::Runtime& runtime,
                                                                           ToolProgress* progress,
                                                                           std::string address,
                                                                           std::filesystem::path target,
                                                                           Digest digest,
                                                                           const download::DownloadOptions& options);

[[nodiscard]] std::expected<Digest, IoError> sha256_file(const std::filesystem::path& path);
[[nodiscard]] Digest sha256_bytes(std::string_view bytes);

// The address the file came from as the extended attribute user.xdg.origin.url (cut at a line
// break, without user name and password). Failures are ignored.
void write_origin_mark(const std::filesystem::path& file, std::string_view address);

}  // namespace tools_update
