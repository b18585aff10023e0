#pragma once
// Starting, stopping and awaiting downloads. Every download runs as one task on the runtime: a new
// one asks for the file, picks its name, fetches it over several connections (or one stream) into
// `<target>.vorq.part` and keeps `<target>.vorq.json` current; a resumed one continues from its
// state file. Callers poll download::snapshot(*handle.shared) and end with download::join.

#include "core/cancel_token.h"
#include "core/join_handle.h"
#include "engine/download.h"
#include "engine/download_error.h"
#include "engine/http/http_header.h"
#include "engine/probe.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace rt {
class Runtime;
}

namespace download {

// The success of a download body: the final path (the target, or the free name the finishing
// step chose) and the size.
struct Completion {
  std::filesystem::path path{};
  std::uint64_t size = 0;
  bool operator==(const Completion&) const = default;
};

// Dropping a handle does not stop the download; only its token does.
struct DownloadHandle {
  std::shared_ptr<DownloadShared> shared{};
  rt::CancelToken token{};
  rt::JoinHandle<Result<std::filesystem::path>> task{};
};

// Spawns a new download on the runtime. Any thread.
[[nodiscard]] DownloadHandle start(rt::Runtime& runtime, DownloadRequest request, DownloadOptions options);
// The same with the file-information probe's kept answer (made on this runtime): the first
// connection reads on from it when it was asked for the request's address less than 900 s ago;
// otherwise it is dropped and the first request is sent as usual.
[[nodiscard]] DownloadHandle start(rt::Runtime& runtime, DownloadRequest request, DownloadOptions options,
                                   std::optional<KeptAnswer> kept);

// Loads the state file and spawns its resume. DestinationUnavailable when the file's folder is
// gone, BadState with the loader's text when it does not read. Blocking (reads the file).
[[nodiscard]] Result<DownloadHandle> resume_from_state_file(rt::Runtime& runtime,
                                                            const std::filesystem::path& state_path,
                                                            http::HeaderList headers, DownloadOptions options);

// Stops the download at its next wait; it ends with Cancelled and keeps its part and state files.
void cancel(const DownloadHandle& handle);
// None or 0: no limit. Takes effect at the next byte count. Any thread.
void set_speed_limit(const DownloadHandle& handle, std::optional<std::uint64_t> bytes_per_second);
[[nodiscard]] std::optional<std::uint64_t> speed_limit(const DownloadHandle& handle);

// The outcome: the final path or the error. An aborted task gives Cancelled; a task that failed
// unexpectedly throws std::runtime_error with its text. Once per handle.
asio::awaitable<Result<std::filesystem::path>> join(DownloadHandle& handle);
// The same from a thread outside the runtime (main, tests).
Result<std::filesystem::path> join_blocking(DownloadHandle& handle);

// The final message ("Complete: {path}", "Failed: {error}" or "Stopped") and the final stage.
void report_outcome(DownloadShared& shared, const Result<Completion>& outcome);

}  // namespace download
