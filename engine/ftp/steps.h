#pragma once
// The four FTP steps of a download's tasks, each raced against the download's cancellation token
// (Cancelled when it fires first; the step's connections are then closed): a new session with the
// file's facts and a stream from offset 0, a probe whose session is parked, a stream at an offset
// on a parked session when one is usable, and the end of a connection's transfer.

#include "core/cancel_token.h"
#include "engine/download_error.h"
#include "engine/ftp/target.h"
#include "engine/ftp/transfer.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace rt {
class Runtime;
}

namespace ftp {

struct Opened {
  FileFacts facts;
  Transfer transfer;  // at offset 0
  Reply greeting{};   // the new session's greeting
};

// A fresh session, its file facts and a stream from offset 0; the probe and the opening each
// bounded by the read time-out. Any failure closes the session and is the result.
asio::awaitable<download::Result<Opened>> connect_and_open(rt::Runtime& runtime, std::shared_ptr<FtpTarget> target,
                                                           rt::CancelToken token);

// A fresh session and the file facts; the session is parked on success, closed on failure.
asio::awaitable<download::Result<FileFacts>> probe_and_park(rt::Runtime& runtime, std::shared_ptr<FtpTarget> target,
                                                            rt::CancelToken token);

struct OpenedStream {
  Transfer transfer;
  std::optional<std::uint64_t> remaining{};  // size − offset (0 past the end) when the size is known
};

// A stream at `offset`: on the newest parked session when there is one (a failure there other than
// a permanent refusal, FtpReply 500 or more, drops it and goes on), else on a fresh session whose
// failure is the result.
asio::awaitable<download::Result<OpenedStream>> open_stream(rt::Runtime& runtime, std::shared_ptr<FtpTarget> target,
                                                            std::optional<std::uint64_t> size, std::uint64_t offset,
                                                            rt::CancelToken token);

}  // namespace ftp

namespace download {

// Ends a connection's FTP transfer (Transfer::finish): `read_to_end` when the connection took the
// data up to the end of the file. Failures are swallowed: a session that can't be finished is
// closed instead of parked.
asio::awaitable<void> finish_body(ftp::Transfer body, bool read_to_end, rt::CancelToken token);

}  // namespace download
