#pragma once
// A segmented transfer with its state file kept current.

#include "engine/download_error.h"
#include "engine/files/state.h"
#include "engine/transfer/internal/transfer_context.h"

#include <asio/awaitable.hpp>

#include <optional>

namespace download {

asio::awaitable<Result<void>> transfer_with_saver(std::optional<Answer> first_answer, state::ResumeState record,
                                                  ContextRef context);

}  // namespace download
