/*
 * Stores the DHT state as one JSON object, with node ids as hex text beside their address and
 * known nodes as "address:port" text. Reading checks each entry on its own, so a bad address or
 * endpoint costs that entry and not the rest. IPv4 and IPv6 nodes share one list in the file and
 * are parted again by address when read.
 */
#include "torrent/internal/dht_file.h"

#include "ipc/safe_save.h"
#include "torrent/internal/file_bytes.h"
#include "torrent/internal/host_port.h"

#include <libtorrent/address.hpp>

#include <nlohmann/json.hpp>

#include <fmt/format.h>

namespace torrent::internal {
namespace {

using nlohmann::json;

std::string endpoint_text(const lt::udp::endpoint& endpoint) {
  if (endpoint.address().is_v6()) return fmt::format("[{}]:{}", endpoint.address().to_string(), endpoint.port());
  return fmt::format("{}:{}", endpoint.address().to_string(), endpoint.port());
}

std::optional<lt::udp::endpoint> parse_endpoint(const std::string& text) {
  const auto host_port = parse_host_port(text);
  if (!host_port) return std::nullopt;
  return lt::udp::endpoint(host_port->first, host_port->second);
}

}  // namespace

lt::dht::dht_state read_dht_state(const std::filesystem::path& path) {
  lt::dht::dht_state state;
  const auto text = read_file_bytes(path);
  if (!text) return state;
  // With exceptions turned off, text that isn't JSON gives a discarded value, which is no object
  // and so ends in the empty state below.
  const auto root = json::parse(*text, nullptr, false);
  if (!root.is_object()) return state;
  for (const auto& id : root.value("ids", json::array())) {
    if (!id.is_object()) continue;
    lt::error_code ec;
    const auto address = lt::make_address(id.value("address", std::string()), ec);
    const std::string hex = id.value("id", std::string());
    if (ec || hex.size() != 40) continue;
    lt::dht::node_id node;
    bool good = true;
    // Each pair of digits makes one byte, so 40 digits fill the 20 bytes: a leading "0a" sets the
    // first byte to 10.
    for (std::size_t i = 0; i < 20 && good; ++i) {
      unsigned value = 0;
      good = std::sscanf(hex.c_str() + 2 * i, "%2x", &value) == 1;
      node[static_cast<int>(i)] = static_cast<char>(value);
    }
    if (good) state.nids.emplace_back(address, node);
  }
  for (const auto& node : root.value("nodes", json::array())) {
    if (!node.is_string()) continue;
    if (const auto endpoint = parse_endpoint(node.get<std::string>())) {
      (endpoint->address().is_v6() ? state.nodes6 : state.nodes).push_back(*endpoint);
    }
  }
  return state;
}

void write_dht_state(const std::filesystem::path& path, const lt::dht::dht_state& state) {
  json ids = json::array();
  for (const auto& [address, node] : state.nids) {
    std::string hex;
    // The cast keeps a byte above 0x7f from being taken as a negative number where char is signed.
    for (const char byte : node) hex += fmt::format("{:02x}", static_cast<unsigned char>(byte));
    ids.push_back({{"address", address.to_string()}, {"id", hex}});
  }
  json nodes = json::array();
  for (const auto& endpoint : state.nodes) nodes.push_back(endpoint_text(endpoint));
  for (const auto& endpoint : state.nodes6) nodes.push_back(endpoint_text(endpoint));
  (void)ipc::save_file(path, json{{"ids", std::move(ids)}, {"nodes", std::move(nodes)}}.dump());
}

}  // namespace torrent::internal
