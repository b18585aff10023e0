#pragma once
// What a connection does after a failed attempt: try again, end quietly or end the transfer.

#include "engine/download_error.h"
#include "engine/transfer/failure_meaning.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <variant>

namespace download {

struct TransferContext;

// What the failure policy decided for a failed attempt.
struct NextPass {};
struct EndQuietly {};
using FailureStep = std::variant<NextPass, EndQuietly, DownloadError>;
// `generation`: of the request copy the failed pass started from; `failures` and `progress_mark`
// persist across the worker's passes.
asio::awaitable<FailureStep> handle_failure(TransferContext& context, std::uint32_t number, DownloadError error,
                                            FailureMeaning meaning, std::uint64_t generation,
                                            std::uint32_t& failures, std::uint64_t& progress_mark);

}  // namespace download
