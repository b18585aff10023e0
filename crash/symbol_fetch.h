#pragma once
// Bringing a release's debug files for a crash report: the symbols archive is downloaded by the
// engine into "<data>/symbols" (an unfinished download of the same address is resumed), folders of
// other versions are removed, and the archive is unpacked into "<data>/symbols/<version>".

#include <asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "crash/code_host.h"

namespace rt {
class Runtime;
}
namespace download {
struct DownloadOptions;
}

namespace crash::symbols {

// Downloaded bytes and the total once the server has told it.
using FetchProgress = std::function<void(std::uint64_t downloaded, std::optional<std::uint64_t> total)>;

// `version` must be a plain file name (no "/", no "..").
// Runs on `runtime` until the download and the unpacking have ended; cannot be cancelled. The
// progress is called right after the start, about every 150 ms and once more with the final
// numbers, on the task's thread. Fails with the text of the first failure (address, folder,
// download, unpacking); a failed download keeps its part and state files for the next fetch.
// A download task that failed unexpectedly rethrows its exception here.
asio::awaitable<std::expected<void, std::string>> fetch_symbols(rt::Runtime& runtime,
                                                                download::DownloadOptions options,
                                                                std::filesystem::path data_folder,
                                                                std::string version, FetchProgress progress,
                                                                CodeHost host);

}  // namespace crash::symbols
