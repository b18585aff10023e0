#pragma once
// One connection of a segmented transfer: its loop over the planner's segments, and the receiving
// of one segment.

#include "engine/download_error.h"
#include "engine/transfer/internal/transfer_context.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace download {

// How one attempt of a connection ended.
struct AttemptFinished {
  std::uint64_t position = 0;
};
struct AttemptStopped {};
using AttemptOutcome = std::variant<AttemptFinished, AttemptStopped, DownloadError>;

struct SegmentPlan {
  std::uint64_t position = 0;  // first byte still to write
  std::uint64_t end = 0;       // exclusive
  std::uint64_t verify = 0;    // bytes before `position` asked again only to compare
  bool first_answer = false;   // connection 0's continued first answer
};
// A connection's buffers, kept from one segment to the next so their memory is not found anew.
struct ReceiveBuffers {
  // Accepted bytes not yet written; shared with the write job while it runs.
  std::shared_ptr<std::string> write = std::make_shared<std::string>();
  std::string incoming{};  // the body's latest bytes; its room goes back to the transport
};
asio::awaitable<AttemptOutcome> receive_segment(TransferContext& context, BodyRef body, const SegmentPlan& plan,
                                                std::uint32_t number, ReceiveBuffers& buffers);

// One connection's loop over the planner's segments.
asio::awaitable<Result<void>> connection_worker(std::optional<Answer> first_answer, ContextRef context,
                                                std::uint32_t number);

}  // namespace download
