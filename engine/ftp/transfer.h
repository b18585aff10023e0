#pragma once
// FTP transfers of one download: the file probe (size, time, restart support), opening a RETR at
// an offset, reading it in chunks of at most 64 KiB, and finishing it so that a control
// connection that is still good goes back into the target's pool for the next transfer.

#include "core/cancel_token.h"
#include "engine/download_error.h"
#include "engine/ftp/control_connection.h"
#include "engine/ftp/data_connection.h"
#include "engine/ftp/file_time.h"
#include "engine/ftp/target.h"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ftp {

inline constexpr std::size_t kChunkSize = 65'536;

struct FileFacts {
  std::optional<std::uint64_t> size{};
  std::optional<FileTime> modified{};  // its http_date is the validator a resume compares
  bool restart = false;                // FEAT lists REST STREAM
};

// FEAT, SIZE and MDTM on a logged-in connection. A failed FEAT counts as no features; an EPSV
// feature switches the target (for good) and this connection to extended passive mode when
// passive mode is on. 550 to SIZE is FtpReply (no such file); any other refusal leaves the size
// unknown, a refused or unreadable MDTM the time. A broken connection is Net{Lost} (or Timeout,
// Tls, NoCertificates). No time-out of its own. The calling task owns the connection.
asio::awaitable<download::Result<FileFacts>> probe_file(FtpConnection& connection, FtpTarget& target);

// REST offset (sent for 0 too) and RETR: the data stream positioned at the offset. A refused REST
// at offset 0 is let pass (there is nothing to skip); any other refusal is FtpReply with the
// server's code, other failures as probe_file's. No time-out of its own.
asio::awaitable<download::Result<DataStream>> open_at(FtpConnection& connection, const std::string& path,
                                                      std::uint64_t offset);

// One RETR in flight: its data stream and the control connection that awaits its final reply.
// Move-only; one task reads it at a time. Dropping it closes both connections; finish() parks the
// control connection instead.
class Transfer {
 public:
  Transfer(std::shared_ptr<FtpTarget> target, FtpConnection connection, DataStream stream, std::uint64_t offset);
  Transfer(Transfer&&) noexcept;
  Transfer& operator=(Transfer&&) noexcept;
  ~Transfer();

  // The next 1..65,536 bytes; nothing once the data ended and the server confirmed it with its
  // final reply. Errors: Cancelled; Net{Timeout} when a read or the final reply takes longer than
  // the read time-out; Net{Lost} (NoCertificates) for a failed read; FtpReply for a 4xx/5xx final
  // reply after the data (426, 451: the data is not complete). After an error: nothing.
  asio::awaitable<download::Result<std::optional<std::string>>> next_chunk(rt::CancelToken token);
  // The same into `into` (its old contents go, its room is reused): true with bytes, false at the end.
  asio::awaitable<download::Result<bool>> next_chunk(std::string& into, rt::CancelToken token);

  // Ends the transfer. `completed`: the caller read all it wanted up to the end of the file; what
  // is left (normally only the end of the data) is read and the final reply awaited within the
  // read time-out, then a good connection is parked and a failing one closed. Otherwise the data
  // stream is dropped unread and the connection parked: its next command first reads the pending
  // reply. Never fails; cancellation closes everything.
  asio::awaitable<void> finish(bool completed, rt::CancelToken token);

  [[nodiscard]] std::uint64_t position() const;  // file offset of the next byte
  [[nodiscard]] bool ended() const { return ended_; }  // the final reply was read (or failed)

 private:
  asio::awaitable<download::Result<std::size_t>> read_into(std::string& buffer, rt::CancelToken token);
  asio::awaitable<download::Result<void>> final_reply(rt::CancelToken token);
  void park();

  std::shared_ptr<FtpTarget> target_;
  FtpConnection connection_;
  DataStream stream_;
  std::uint64_t offset_ = 0;
  bool ended_ = false;
};

}  // namespace ftp
