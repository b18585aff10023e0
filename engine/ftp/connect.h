#pragma once
// Opening a logged-in control connection for an FtpTarget.

#include "core/cancel_token.h"
#include "engine/download_error.h"
#include "engine/ftp/control_connection.h"
#include "engine/ftp/target.h"

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

namespace rt {
class Runtime;
}

namespace ftp {

// The server's addresses (the host itself when it is an IP address, else the pinned addresses,
// else a lookup bounded by the connect time-out), cut to what the adapter reaches, tried one after
// another with connect_one, each bounded by the connect time-out. A Net error (or time-out) moves
// on to the next address; FtpReply, NoCertificates, Adapter end at once. With no address left:
// the last Net error, or Net{Connect, "the server's name has no address"}. Cancelled when the
// token fires first (the attempt in flight is closed). `target` must outlive the call.
asio::awaitable<download::Result<FtpConnection>> connect(rt::Runtime& runtime, const FtpTarget& target,
                                                         rt::CancelToken token);

// One address: TCP (through the adapter when one is chosen), TLS for ftps/ftpes (ftps with an
// adapter is Adapter{NotSupported, "ftps://"}), greeting, PBSZ 0 + PROT P when secure, log-in,
// TYPE I and configure_session. Client failures through error_to_download_error(kind Connect).
// No time-out of its own.
asio::awaitable<download::Result<FtpConnection>> connect_one(const FtpTarget& target,
                                                             asio::ip::tcp::endpoint address);

}  // namespace ftp
