/*
 * Carries each frame as one packet, with header and payload gathered or scattered by a single
 * system call. Both functions work on the stack and the caller's buffer, so a signal handler can
 * use them.
 */
#include "crash/internal/wire.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace crash::wire {

namespace {

// The nanosecond part may be negative: 1 s and -900,000,000 ns give 1000 - 900 = 100.
long elapsed_ms(const timespec& since) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1'000'000;
}

}  // namespace

bool send_message(int fd, std::uint32_t kind, const void* payload, std::size_t length) {
  if (length > kMaxPayload) return false;
  Header header{kind, static_cast<std::uint32_t>(length)};
  iovec parts[2] = {{&header, sizeof header}, {const_cast<void*>(payload), length}};
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = length > 0 ? 2 : 1;
  while (true) {
    const ssize_t sent = sendmsg(fd, &message, MSG_NOSIGNAL);
    if (sent >= 0) return static_cast<std::size_t>(sent) == sizeof header + length;
    if (errno != EINTR) return false;
  }
}

long receive_message(int fd, std::uint32_t& kind, void* buffer, std::size_t capacity,
                     int timeout_ms) {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  while (true) {
    // Worked out anew after an interrupted call, so signals cannot stretch the wait. A negative
    // time-out waits without limit, 0 only looks once.
    const long left = timeout_ms < 0 ? -1 : std::max(0L, timeout_ms - elapsed_ms(start));
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return -1;
    Header header;
    iovec parts[2] = {{&header, sizeof header}, {buffer, capacity}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    const ssize_t got = recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
    if (got < 0 && errno == EINTR) continue;
    // A closed connection gives 0 bytes and ends here too; MSG_TRUNC means the payload did not fit
    // `capacity`.
    if (got < static_cast<ssize_t>(sizeof header) || (message.msg_flags & MSG_TRUNC)) return -1;
    if (header.length != static_cast<std::size_t>(got) - sizeof header) return -1;
    kind = header.kind;
    return static_cast<long>(header.length);
  }
}

}  // namespace crash::wire
