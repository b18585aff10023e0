#pragma once
// The crash channel's frames: one SOCK_SEQPACKET packet per message, a fixed header and the
// payload. Kinds 1 to 6 are the program's records; the transport adds a ping and a dump request,
// each answered. Sending and receiving here are async-signal-safe (no allocation, no locks).

#include <signal.h>
#include <sys/types.h>
#include <sys/ucontext.h>

#include <cstddef>
#include <cstdint>

namespace crash::wire {

inline constexpr std::uint32_t kPing = 0x100;
inline constexpr std::uint32_t kPong = 0x101;
inline constexpr std::uint32_t kDumpRequest = 0x200;
inline constexpr std::uint32_t kDumpAck = 0x201;
inline constexpr std::size_t kMaxPayload = 96 * 1024;

// The code of a dump the program asked for itself, without a real fault.
inline constexpr std::uint32_t kSimulatedCode = 0x0CCA11ED;

struct Header {
  std::uint32_t kind = 0;
  std::uint32_t length = 0;
};

// The crash context a dump request carries.
struct DumpRequest {
  std::uint32_t requester = 0;  // thread that asks (kernel thread id)
  std::uint32_t code = 0;       // kSimulatedCode, or 0 for a real signal
  std::int32_t signal = 0;      // the fatal signal; 0 for a simulated dump
  std::int32_t has_context = 0;
  siginfo_t info{};
  gregset_t registers{};  // the faulting thread's registers from its signal context
};

struct DumpAck {
  std::uint32_t written = 0;
};

// One message in one packet. False when the peer is gone or the message is too long.
bool send_message(int fd, std::uint32_t kind, const void* payload, std::size_t length);

// Waits at most `timeout_ms` for one message. Gives the payload's length, or -1 on time-out, a
// closed connection or a malformed frame.
long receive_message(int fd, std::uint32_t& kind, void* buffer, std::size_t capacity,
                     int timeout_ms);

}  // namespace crash::wire
