#pragma once
// The idle control connections of one FtpTarget, and the data-connection set-up of a fresh one.
// The pool's lock is held only for its own list work, never across a network call. Any thread.

#include "engine/ftp/control_connection.h"
#include "engine/ftp/target.h"

#include <chrono>
#include <cstddef>
#include <optional>

namespace ftp {

inline constexpr std::chrono::seconds kIdleExpiry{30};

// Parks a logged-in connection. A pool already holding idle_limit entries closes it instead.
void record_entry(FtpTarget& target, FtpConnection connection);
void record_entry(FtpTarget& target, FtpConnection connection, std::chrono::steady_clock::time_point now);
// Closes every entry parked kIdleExpiry ago or longer, then hands out the newest one (last in,
// first out), or nothing.
[[nodiscard]] std::optional<FtpConnection> take_entry(FtpTarget& target);
[[nodiscard]] std::optional<FtpConnection> take_entry(FtpTarget& target, std::chrono::steady_clock::time_point now);
[[nodiscard]] std::size_t idle_count(FtpTarget& target);

// Data mode from the target: passive off: active, waiting read_timeout for the server; passive
// with extended_passive: EPSV; else PASV to the control connection's peer. With an adapter choice
// (resolved or name only) the data connections go through adapter_data_connector.
void configure_session(const FtpTarget& target, FtpConnection& connection);

}  // namespace ftp
