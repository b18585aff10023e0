#pragma once
// What the windowless service tells the operator about the remote control once, after its first
// frame: where it listens, the certificate's fingerprint and, while no device is paired, a
// pairing code with its QR drawing. The remote-control service itself plugs in through
// RemoteControlHooks (run.h); without it the report says the remote control is off.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace headless {

struct RemoteState {
  enum class Kind : std::uint8_t { off, listening, no_address, port_in_use, failed };
  Kind kind = Kind::off;
  std::vector<std::string> addresses{};  // listening: "https://ip:port/" each
  std::uint16_t port = 0;                // port_in_use
  std::string error{};                   // failed
  std::optional<std::string> fingerprint{};
  bool any_paired = false;
  std::string listen{};  // the address or adapter it was told to listen on (--listen); empty: every private one
};

struct PairingText {
  std::string code;
  std::uint32_t minutes = 0;
  std::string qr;  // the QR drawing, lines ending in a line feed
};

// The whole report. `extra_url` is VORQ_REMOTE_URL's address, shown after the listening ones;
// `pairing` is asked for only while nothing is paired (none: nothing about pairing is printed).
[[nodiscard]] std::string remote_report(const std::optional<RemoteState>& state,
                                        const std::optional<std::string>& extra_url,
                                        const std::optional<PairingText>& pairing);

}  // namespace headless
