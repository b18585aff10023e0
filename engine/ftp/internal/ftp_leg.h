#pragma once
// What the segmented transfer needs to fetch its segments over FTP: the download's FTP target
// with its session pool, the stream the connect step opened at offset 0 for connection 0, and the
// FTP forms of the transfer steps that the HTTP road takes with an answer.

#include "engine/ftp/steps.h"
#include "engine/ftp/target.h"
#include "engine/ftp/transfer.h"
#include "engine/transfer/internal/transfer_context.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace download {

struct FtpLeg {
  explicit FtpLeg(std::shared_ptr<ftp::FtpTarget> t) : target(std::move(t)) {}

  std::shared_ptr<ftp::FtpTarget> target;

  std::mutex first_lock;
  std::optional<ftp::Transfer> first{};  // behind first_lock; connection 0 takes it once
};

// Connection 0's first stream when the context holds one that nobody took yet.
[[nodiscard]] std::optional<ftp::Transfer> take_first_stream(TransferContext& context, std::uint32_t number);

// A stream for a segment from `start`, raced against the workers' token. A refusal with code 500,
// 501, 502 or 504 at a start other than 0 before any start was served records that ranges are not
// served and gives NoRanges; a stream at a start other than 0 records that they are.
asio::awaitable<Result<ftp::Transfer>> open_ftp_segment(TransferContext& context, std::uint64_t start);

// The next bytes of either kind of body into `into` (its old contents go, its room is reused): true
// with bytes, false at its end, an error, or Cancelled.
asio::awaitable<Result<bool>> next_body_chunk(BodyRef body, std::string& into, rt::CancelToken token);

// An FTP stream into the part file from offset 0, as connection 0: the bytes written. With an
// expected length a stream that ends elsewhere is ShortBody.
asio::awaitable<Result<std::uint64_t>> receive_into_file(rt::Runtime& runtime, ftp::Transfer& stream,
                                                         std::optional<std::uint64_t> expected, PartFileRef part,
                                                         std::shared_ptr<DownloadShared> shared,
                                                         limiter::Limiter* global, rt::CancelToken token);

// The FTP checks of a resume: the file's facts from the server (a session is parked for the
// transfer) against the saved size and time. FileChanged when either differs; a retryable probe
// failure is let pass; Cancelled; any other failure is the result. The leg's connections fill
// `server`, the download's record of the server.
asio::awaitable<Result<std::shared_ptr<FtpLeg>>> check_ftp_resume(rt::Runtime& runtime, const url::Url& address,
                                                                  const http::HeaderList& headers,
                                                                  const DownloadOptions& options,
                                                                  const state::ResumeState& record,
                                                                  std::shared_ptr<server::ServerState> server,
                                                                  rt::CancelToken token);

}  // namespace download
