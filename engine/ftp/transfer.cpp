/*
 * Probes a file over a logged-in control connection, opens its data at an offset and hands the
 * bytes on in chunks. probe_file comes first, as it may switch the connection's data mode; open_at
 * then yields the stream, and a Transfer owns stream and connection together. next_chunk reads
 * until the server ends the data, then waits for the final reply, which decides whether the data
 * counts as complete. finish closes the stream and gives a usable connection to the target's pool,
 * with ended_ telling it whether the final reply was already dealt with.
 */
#include "engine/ftp/transfer.h"

#include "core/ascii.h"
#include "engine/ftp/session_pool.h"
#include "engine/ftp/internal/ftp_waits.h"

#include <algorithm>
#include <cctype>
#include <span>
#include <string_view>
#include <utility>

namespace ftp {
namespace {

using download::DownloadError;
using download::NetKind;
using download::Result;

// The whole feature line has to match, in either case: "rest stream" counts as REST STREAM, a bare
// "REST" does not.
bool has_feature(const std::vector<std::string>& features, std::string_view name) {
  return std::any_of(features.begin(), features.end(), [&](const std::string& f) { return ascii::iequals(f, name); });
}

// A failure of the data stream's read: its text, without the system's error number.
DownloadError read_failure(const ClientError& error) {
  if (error.kind == ClientError::Kind::Io && error.io == std::errc::timed_out) {
    return DownloadError::Net{NetKind::Timeout, {}};
  }
  return download::error_from_text(NetKind::Lost, download::strip_os_error_code(display_client_error(error)));
}

// A result of 0 means the data ended, so the buffer must come in with a size above zero; that size
// also caps the read.
asio::awaitable<Result<std::size_t>> read_once(DataStream& stream, std::string& buffer) {
  auto bytes = std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size());
  auto read = co_await stream.read_some(bytes);
  if (!read) co_return std::unexpected(read_failure(read.error()));
  co_return *read;
}

asio::awaitable<Result<void>> read_final_reply(FtpConnection& connection) {
  auto reply = co_await connection.finish_transfer();
  if (!reply) co_return std::unexpected(error_to_download_error(reply.error(), NetKind::Lost));
  co_return Result<void>{};
}

}  // namespace

asio::awaitable<Result<FileFacts>> probe_file(FtpConnection& connection, FtpTarget& target) {
  FileFacts facts;
  auto features = co_await connection.features();
  if (features) {
    if (target.passive && has_feature(*features, "EPSV")) {
      // The flag reaches the download's other tasks through the shared target, while this
      // connection, already open, has to be switched by itself.
      target.extended_passive = true;
      connection.set_data_mode(DataMode::ExtendedPassive, target.read_timeout);
    }
    facts.restart = has_feature(*features, "REST STREAM");
  }

  auto size = co_await connection.size(target.path);
  if (size) {
    facts.size = *size;
  } else if (size.error().kind == ClientError::Kind::Reply) {
    // Other refusals fall through with no size: a 500 to SIZE still yields facts, while 550 ends
    // the probe before MDTM is sent.
    if (size.error().code == 550) co_return std::unexpected(reply_error(550, size.error().text));
  } else if (size.error().kind != ClientError::Kind::Malformed) {
    co_return std::unexpected(error_to_download_error(size.error(), NetKind::Lost));
  }

  auto time = co_await connection.modification_time(target.path);
  if (time) {
    facts.modified = parse_mdtm(*time);
  } else if (time.error().kind != ClientError::Kind::Reply && time.error().kind != ClientError::Kind::Malformed) {
    co_return std::unexpected(error_to_download_error(time.error(), NetKind::Lost));
  }
  co_return facts;
}

asio::awaitable<Result<DataStream>> open_at(FtpConnection& connection, const std::string& path, std::uint64_t offset) {
  auto rest = co_await connection.restart_at(offset);
  // A refused REST is fatal past offset 0: the data would start at byte 0 and, for offset 1,000,
  // be taken for byte 1,000 onward.
  if (!rest && !(offset == 0 && rest.error().kind == ClientError::Kind::Reply)) {
    co_return std::unexpected(error_to_download_error(rest.error(), NetKind::Lost));
  }
  auto stream = co_await connection.retrieve(path);
  if (!stream) co_return std::unexpected(error_to_download_error(stream.error(), NetKind::Lost));
  co_return std::move(*stream);
}

Transfer::Transfer(std::shared_ptr<FtpTarget> target, FtpConnection connection, DataStream stream,
                   std::uint64_t offset)
    : target_(std::move(target)), connection_(std::move(connection)), stream_(std::move(stream)), offset_(offset) {}
Transfer::Transfer(Transfer&&) noexcept = default;
Transfer& Transfer::operator=(Transfer&&) noexcept = default;
Transfer::~Transfer() = default;

std::uint64_t Transfer::position() const { return offset_ + stream_.received(); }

asio::awaitable<Result<std::size_t>> Transfer::read_into(std::string& buffer, rt::CancelToken token) {
  co_return co_await unless_cancelled(token, with_time_limit(target_->read_timeout, read_once(stream_, buffer)));
}

asio::awaitable<Result<void>> Transfer::final_reply(rt::CancelToken token) {
  // Set before the wait, so a time-out or cancellation here also leaves the transfer ended and the
  // reply is not awaited twice.
  ended_ = true;
  co_return co_await unless_cancelled(token, with_time_limit(target_->read_timeout, read_final_reply(connection_)));
}

asio::awaitable<Result<bool>> Transfer::next_chunk(std::string& into, rt::CancelToken token) {
  into.clear();
  if (ended_) co_return false;
  // Full size for the read, cut afterwards to what came: a read of 1,400 bytes leaves a 1,400-byte
  // string.
  into.resize(kChunkSize);
  auto read = co_await read_into(into, token);
  if (!read) {
    into.clear();
    ended_ = true;
    co_return std::unexpected(read.error());
  }
  into.resize(*read);
  if (*read > 0) co_return true;
  // The server ended the data; only its final reply tells whether all of it came.
  stream_.close();
  auto confirmed = co_await final_reply(token);
  if (!confirmed) co_return std::unexpected(confirmed.error());
  co_return false;
}

asio::awaitable<Result<std::optional<std::string>>> Transfer::next_chunk(rt::CancelToken token) {
  std::string buffer;
  auto got = co_await next_chunk(buffer, std::move(token));
  if (!got) co_return std::unexpected(got.error());
  if (!*got) co_return std::nullopt;
  co_return std::optional<std::string>(std::move(buffer));
}

asio::awaitable<void> Transfer::finish(bool completed, rt::CancelToken token) {
  if (ended_) {
    park();
    co_return;
  }
  if (!completed) {
    stream_.close();
    park();
    co_return;
  }
  // Normally only the end of the data is left; more bytes mean the file grew, and the transfer
  // is then given up unread like an unfinished one.
  std::string buffer(kChunkSize, '\0');
  auto read = co_await read_into(buffer, token);
  if (!read) co_return;  // the connection goes with this transfer
  if (*read > 0) {
    park();
    co_return;
  }
  stream_.close();
  auto confirmed = co_await final_reply(token);
  // After a 4xx/5xx reply the connection is still in step and may be kept. After a time-out a late
  // reply could be taken for the next command's, so the connection is closed before park looks at
  // it.
  if (!confirmed && !confirmed.error().is<DownloadError::FtpReply>()) connection_.close();
  park();
}

void Transfer::park() {
  stream_.close();
  // target_ is null once this Transfer was moved from. Parking moves the connection out, so the
  // Transfer can't be used for another read afterwards.
  if (!target_ || !connection_.usable()) return;
  record_entry(*target_, std::move(connection_));
}

}  // namespace ftp
