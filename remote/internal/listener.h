#pragma once
// One listening socket of the service: the accept loop under the connection cap; for each
// connection the TLS front (first-byte sniffing, handshake, the plain-HTTP redirect or refusal);
// the hand-over queue of finished handshakes; and the serving task that takes them from the queue
// and serves the router over HTTP/1.1 on each. A connection holds its place under the cap from
// accept to close, in the queue too.
//
// Every connection is taken from the system's queue at once: a client never waits there behind
// others. When the places of the socket, or of one client address, are all held, a newcomer takes
// the place of a connection that is not being served a whole request: one that has not sent a whole
// head (its handshake included) or one that is idle (waiting for its first byte or between
// requests). Strangers' connections make room, the one begun the longest ago first (for a paired
// device's newcomer, and for one of a fresh address, whatever its age: an address that holds no
// connection and had none end lately without a request); the connections of addresses a paired
// device came from lately make room only for one another, never for a stranger's newcomer: a head
// once it is slow, an idle one once it has been idle a moment. Connections without a whole head hold only their
// share of the places, from however many addresses, and of that share one address holds a few:
// beyond them the newcomer takes the place of one of them. A request whose head is whole is never
// cut for a newcomer, nor an idle connection once bytes of a request have come, in the socket or
// read ahead by the TLS layer. With nothing to give way, a newcomer beyond its address's places is
// closed, and one beyond the socket's waits (nothing else is taken meanwhile).
// Everything runs on the runtime.

#include <asio/ip/tcp.hpp>

#include <chrono>
#include <cstddef>
#include <memory>

#include "remote/internal/service_core.h"

namespace rt {
class Runtime;
}

namespace remote {

struct ServerTls;

struct FrontLimits {
  std::chrono::milliseconds first_byte{10000};
  std::chrono::milliseconds handshake{10000};
  std::chrono::milliseconds head{10000};  // a plain-HTTP head, from the first byte
  // A request over TLS: the first from the handshake's end, a later one from its first byte, until
  // its head is read; then each read of its body.
  std::chrono::milliseconds request{10000};
  std::chrono::milliseconds idle{60000};  // between requests, and per written part of an answer
  std::size_t connections = 64;
  std::size_t per_address = 16;
  // Connections that have not sent a whole head, of every address together and of one address.
  std::size_t heads = 32;
  std::size_t heads_per_address = 8;
  // How long a head of a paired device's address may take before a newcomer may take its place.
  std::chrono::milliseconds slow_head{1000};
  std::size_t hand_over_places = 16;  // finished handshakes waiting for HTTP serving
};

class Listener {
 public:
  // Starts accepting on `acceptor` (bound and listening).
  static std::shared_ptr<Listener> start(rt::Runtime& runtime, asio::ip::tcp::acceptor acceptor,
                                         std::shared_ptr<ServeContext> context, std::shared_ptr<ServerTls> tls,
                                         FrontLimits limits);
  ~Listener();
  // Closes the port at once; idle connections close at once, one in the middle of a request after
  // its answer. Any thread.
  void stop();

  struct State;

 private:
  explicit Listener(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace remote
