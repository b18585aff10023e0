#pragma once
// Received bytes into the part file: one whole body as a single stream, or a connection's buffer
// at its write position.

#include "core/cancel_token.h"
#include "engine/download_error.h"
#include "engine/files/part_file.h"
#include "engine/http/internal/http_transport.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace rt {
class Runtime;
}
namespace limiter {
class Limiter;
}

namespace download {

class Answer;
struct DownloadShared;
struct TransferContext;

// One whole body into the part file from offset 0, as connection 0; the bytes written.
asio::awaitable<Result<std::uint64_t>> receive_into_file(rt::Runtime& runtime, Answer& answer, PartFileRef part,
                                                         std::shared_ptr<DownloadShared> shared,
                                                         limiter::Limiter* global, rt::CancelToken token);

// What the planner said after a buffer reached the part file.
struct FlushResult {
  bool finished = false;
  std::uint64_t cursor = 0;
};
// Writes the worker's buffer at its write position (emptying it, its room kept), counts the bytes
// for the connection and moves its written cursor in the planner.
asio::awaitable<Result<FlushResult>> flush_buffer(TransferContext& context, std::uint64_t& position,
                                                  const std::shared_ptr<std::string>& buffer, std::uint32_t number);
// Counts n bytes written at the connection's write position for it and moves its written cursor
// there in the planner (the position moves on by n).
FlushResult commit_written(TransferContext& context, std::uint64_t& position, std::uint64_t n, std::uint32_t number);

// Writes an answer's bytes into the part file where they belong, on the client's thread, and
// starts their write-back. The part file stays open while the client may still write.
http::Response::BodyWrite part_file_writer(PartFileRef part);

}  // namespace download
