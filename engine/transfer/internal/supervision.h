#pragma once
// Starts a segmented transfer's connection workers and turns their results into one outcome.

#include "engine/download_error.h"
#include "engine/transfer/internal/transfer_context.h"

#include <asio/awaitable.hpp>

#include <optional>

namespace download {

asio::awaitable<Result<void>> supervise_workers(std::optional<Answer> first_answer, ContextRef context);

}  // namespace download
