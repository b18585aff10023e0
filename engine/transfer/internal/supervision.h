#pragma once
// Starts a segmented transfer's connection workers and turns their results into one outcome.

#include "engine/download_error.h"
#include "engine/transfer/internal/transfer_context.h"

#include <asio/awaitable.hpp>

#include <optional>

namespace download {

asio::awaitable<Result<void>> supervise_workers(std::optional<Answer> first_answer, ContextRef context);

// A first answer whose whole body already waits in the client needs no other connection: its
// bytes go into the part file here, as connection 0, without a task, pacing or a state saver of
// their own. The outcome once that decided the transfer (every byte written, or a failure that
// fails the download); nullopt, with the answer taken, when work is left for supervise_workers
// (without a first answer) to finish as usual. Any other answer is left where it is: nullopt.
asio::awaitable<std::optional<Result<void>>> receive_whole_first_answer(std::optional<Answer>& first_answer,
                                                                        const ContextRef& context);

}  // namespace download
