#pragma once
// A new HTTP(S) download from its first request to the finished file, and the finishing step every
// transfer ends with.

#include "core/cancel_token.h"
#include "engine/download.h"
#include "engine/files/hash.h"
#include "engine/files/part_file.h"
#include "engine/probe.h"
#include "engine/transfer/internal/run_download.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace rt {
class Runtime;
}

namespace download {

struct DownloadShared;

asio::awaitable<Result<Completion>> http_download(rt::Runtime& runtime, DownloadRequest request,
                                                  DownloadOptions options, std::shared_ptr<DownloadShared> shared,
                                                  rt::CancelToken token);
// With the probe's kept answer: when it fits, the first request is not sent.
asio::awaitable<Result<Completion>> http_download(rt::Runtime& runtime, DownloadRequest request,
                                                  DownloadOptions options, std::optional<KeptAnswer> kept,
                                                  std::shared_ptr<DownloadShared> shared, rt::CancelToken token);

// Verifies the part file when a checksum is known, then gives it its final name.
asio::awaitable<Result<Completion>> finish_download(rt::Runtime& runtime, DownloadShared& shared, PartFileRef part,
                                                    const std::filesystem::path& target, std::uint64_t size,
                                                    const std::optional<verify::Hash>& checksum,
                                                    std::optional<std::chrono::system_clock::time_point> file_time);

}  // namespace download
