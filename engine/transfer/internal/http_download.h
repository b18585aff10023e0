#pragma once
// A new HTTP(S) download from its first request to the finished file, and the finishing step every
// transfer ends with.

#include "core/cancel_token.h"
#include "engine/download.h"
#include "engine/files/hash.h"
#include "engine/files/part_file.h"
#include "engine/probe.h"
#include "engine/transfer/internal/run_download.h"
#include "engine/transfer/internal/transfer_context.h"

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

// The road of a server that sends no parts of the file, for a new download and a resumed one
// alike: the segments go, the download is marked not resumable, and the whole file is received
// into the part file from its start: from `whole`, the whole answer a range request already got,
// else from the request sent once more. Gives the bytes written; on a failure the part file goes
// too (nothing could continue from it).
asio::awaitable<Result<std::uint64_t>> receive_again_from_start(rt::Runtime& runtime,
                                                               std::shared_ptr<DownloadShared> shared,
                                                               CurrentRequest request,
                                                               std::shared_ptr<DownloadClient> client,
                                                               const DownloadOptions& options, PartFileRef part,
                                                               rt::CancelToken token,
                                                               std::optional<Answer> whole = std::nullopt);

// Verifies the part file when a checksum is known, then gives it its final name.
asio::awaitable<Result<Completion>> finish_download(rt::Runtime& runtime, DownloadShared& shared, PartFileRef part,
                                                    const std::filesystem::path& target, std::uint64_t size,
                                                    const std::optional<verify::Hash>& checksum,
                                                    std::optional<std::chrono::system_clock::time_point> file_time);

}  // namespace download
