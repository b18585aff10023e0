#pragma once
// The remote-control service: paired phones and computers list, add and control downloads over
// HTTPS on one port. One service per program, made once the data folder is known; settings
// changes restart it. Its routes hand their requests to the application through the app link
// and wait for its answer. Every member function may be called from any thread; apply_settings
// blocks for the restart (adapter list, certificate files, binding), so the application calls it
// off its UI thread or accepts the short wait.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/inbox.h"
#include "remote/devices.h"
#include "remote/page_texts.h"
#include "remote/pairing_status.h"

namespace rt {
class Runtime;
}

namespace remote {

struct RemoteSettings {
  std::string listen;              // blank: every private address; an IP; or an adapter name
  std::vector<std::string> hosts;  // extra host names
  std::uint16_t port = 8463;       // 0: any free port (tests)
  bool on = false;
  bool operator==(const RemoteSettings&) const = default;
};

struct ServerStatus {
  enum class Kind : std::uint8_t { off, listening, no_address, port_in_use, failed };
  Kind kind = Kind::off;
  std::vector<std::string> addresses;  // listening: "ip:port", IPv6 in brackets, as bound
  std::uint16_t port = 0;              // port_in_use
  std::string message;                 // failed
  bool operator==(const ServerStatus&) const = default;
};

// Time limits of the front and the service; tests shorten them.
struct ServiceLimits {
  std::chrono::milliseconds first_byte{10000};
  std::chrono::milliseconds handshake{10000};
  std::chrono::milliseconds head{10000};
  std::chrono::milliseconds request{10000};  // a request's head as a whole, each read of its body
  std::chrono::milliseconds idle{60000};     // between requests, each written part of an answer
  std::size_t connections = 64;  // per listening socket
  std::size_t per_address = 16;  // per listening socket and client address
  std::size_t heads = 32;  // per listening socket: connections that have not sent a whole head
  std::size_t heads_per_address = 8;  // of those, per client address
  std::chrono::milliseconds slow_head{1000};  // a head not whole after this may make room for a newcomer
  std::size_t hand_over_places = 16;  // finished handshakes waiting for HTTP serving, per socket
  std::chrono::milliseconds watch_period{10000};
  std::chrono::milliseconds answer{5000};  // the application's answer to a route
};

struct ServiceLinks {
  std::optional<ipc::AppInbox> inbox;  // none: list, add and act answer 503 "no-answer"
  TextsProvider texts;
  std::function<void()> on_change;  // after a pairing or a forget; any thread
};

class RemoteServer {
 public:
  // Loads devices.json from `folder` (<data>/remote); starts nothing until apply_settings.
  static std::shared_ptr<RemoteServer> create(rt::Runtime& runtime, std::filesystem::path folder, ServiceLinks links,
                                              ServiceLimits limits = {});
  ~RemoteServer();
  RemoteServer(const RemoteServer&) = delete;
  RemoteServer& operator=(const RemoteServer&) = delete;

  // Restarts when the settings differ from the last applied ones, and at the first call.
  void apply_settings(const RemoteSettings& settings);
  [[nodiscard]] ServerStatus status() const;
  // "https://{ip}:{port}/" of each listening socket while listening, else empty.
  [[nodiscard]] std::vector<std::string> listen_addresses() const;
  [[nodiscard]] std::optional<std::string> certificate_fingerprint() const;
  [[nodiscard]] std::uint64_t generation() const;

  [[nodiscard]] std::vector<Device> paired_devices() const;
  void forget_device(std::string_view id);
  std::string new_pairing_code();
  void cancel_pairing();
  [[nodiscard]] PairingStatus pairing_status() const;

  struct Impl;

 private:
  explicit RemoteServer(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<Impl> impl_;
};

}  // namespace remote
