#pragma once
// What every listening socket, connection and route of the service shares: the app link, the
// texts provider and the four locks (server generation, paired devices, pairing, the addresses
// paired devices came from). No operation holds two of the locks at once.

#include <asio/ip/address.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ipc/inbox.h"
#include "ipc/launch_request.h"
#include "remote/devices.h"
#include "remote/page_texts.h"
#include "remote/pairing.h"

namespace remote {

struct ServiceCore {
  std::filesystem::path folder;  // <data>/remote
  std::optional<ipc::AppInbox> inbox;
  TextsProvider texts;
  std::function<void()> on_change;  // after a pairing or a forget
  std::chrono::milliseconds answer_limit{5000};

  std::mutex server_mu;
  std::uint64_t generation = 0;  // under server_mu

  std::mutex devices_mu;
  DeviceRegistry devices;  // under devices_mu

  std::mutex pairing_mu;
  PairingState pairing;  // under pairing_mu

  [[nodiscard]] std::uint64_t current_generation() {
    std::lock_guard lock(server_mu);
    return generation;
  }
  // The addresses a paired device sent its token from lately (a pairing counts): when strangers'
  // connections crowd the service, theirs make room first and these keep their places. At most
  // kPairedAddresses, each for kPairedAddressTime after its last use; the oldest goes first.
  static constexpr std::size_t kPairedAddresses = 256;
  static constexpr std::chrono::hours kPairedAddressTime{1};
  void note_paired_address(const asio::ip::address& address);
  [[nodiscard]] bool is_paired_address(const asio::ip::address& address);
  std::mutex addresses_mu;
  std::vector<std::pair<asio::ip::address, std::chrono::steady_clock::time_point>> paired_addresses;  // under addresses_mu

  // Hands the request to the application (marked as from a paired device) and waits up to
  // answer_limit on the calling thread; none when it did not answer. Blocking: never on a runtime
  // worker.
  std::optional<std::string> ask_app(ipc::LaunchRequest request);
};

// What one listening socket's connections share.
struct ServeContext {
  std::shared_ptr<ServiceCore> core;
  std::vector<std::string> hosts;  // extra host names
  std::uint64_t generation = 0;
  std::optional<std::string> computer;  // computer_name() at the start
};

}  // namespace remote
