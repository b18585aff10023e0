/*
 * Declares one coroutine that turns a saved record into the same Completion a new download gives,
 * so report_outcome handles both alike.
 */
#pragma once
// Continues an unfinished download from its state file and part file.

#include "core/cancel_token.h"
#include "engine/download.h"
#include "engine/files/state.h"
#include "engine/http/http_header.h"
#include "engine/transfer/internal/run_download.h"

#include <asio/awaitable.hpp>

#include <filesystem>
#include <memory>

namespace rt {
class Runtime;
}

namespace download {

struct DownloadShared;

// Nothing runs until the awaitable is awaited; the by-value arguments then live in the coroutine's
// frame, but `runtime` is only referenced and must outlive it.
asio::awaitable<Result<Completion>> resume_download(rt::Runtime& runtime, std::shared_ptr<DownloadShared> shared,
                                                    DownloadOptions options, state::ResumeState record,
                                                    std::filesystem::path state_path, http::HeaderList headers,
                                                    rt::CancelToken token);

}  // namespace download
