/*
 * Turns an endpoint into JSON text and back, and manages the file that carries it. Publishing
 * encodes the endpoint and saves it; withdrawing reads the file back through the same parser that
 * checks port, token and pid, and compares tokens before deleting. The functions share no state,
 * so everything they need comes in as arguments. Failures travel as values, except that a failing
 * random source ends the process.
 */
#include "ipc/channel_file.h"

#include "core/json_text.h"
#include "core/json_value.h"
#include "ipc/data_folder.h"
#include "ipc/internal/read_file.h"
#include "ipc/internal/text.h"
#include "ipc/safe_save.h"

#include <cerrno>
#include <sys/random.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ipc {
namespace {

constexpr std::size_t kTokenBytes = 32;
// Nesting limit handed to the parser for the whole text, so it also covers members that
// read_endpoint skips.
constexpr std::size_t kMaxEndpointDepth = 128;

std::string endpoint_fault(const std::string& message, const json::Value& at) {
  return json::Error{message, at.position()}.text();
}

// `max` must fit in T, since the range check is what keeps the cast from cutting off bits: port
// 65536 is above 0xFFFF and gives an error, not port 0. A value of another kind is reported as a
// wrong type, a number out of range as a wrong value.
template <class T>
std::expected<T, std::string> read_number(const json::Value& v, std::uint64_t max, std::string_view expected) {
  if (v.kind() != json::Value::Kind::Number) return std::unexpected(endpoint_fault(json::invalid_type(v, expected), v));
  const auto n = v.as_u64();
  if (!n || *n > max) return std::unexpected(endpoint_fault(json::invalid_value(v, expected), v));
  return static_cast<T>(*n);
}

std::expected<std::string, std::string> read_token(const json::Value& v) {
  if (const std::string* s = v.as_string()) return *s;
  return std::unexpected(endpoint_fault(json::invalid_type(v, "a string"), v));
}

}  // namespace

std::optional<fs::path> endpoint_file() {
  auto folder = data_dir();
  if (!folder) return std::nullopt;
  return *folder / "ipc.json";
}

std::string new_token() {
  unsigned char bytes[kTokenBytes];
  std::size_t filled = 0;
  // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop goes on
  // from `filled` until all 32 are there.
  while (filled < kTokenBytes) {
    const ssize_t n = ::getrandom(bytes + filled, kTokenBytes - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::terminate();  // no random source: the channel can't be secured at all
    }
    filled += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(kTokenBytes * 2);
  for (unsigned char b : bytes) {
    // High half first, so byte 0xA7 becomes "a7" and each byte gives exactly two digits, leading
    // zero included.
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
  return out;
}

std::string encode_endpoint(const Endpoint& endpoint) {
  std::string out = "{\"port\":" + std::to_string(endpoint.port) + ",\"token\":";
  json::append_string(out, endpoint.token);
  out += ",\"pid\":" + std::to_string(endpoint.pid) + "}";
  return out;
}

std::expected<Endpoint, std::string> read_endpoint(std::string_view bytes) {
  auto parsed = json::parse(bytes, json::ParseOptions{.max_depth = kMaxEndpointDepth});
  if (!parsed) return std::unexpected(parsed.error().text());
  const json::Value& root = *parsed;
  Endpoint out;

  // The array form goes by position and needs all three elements; unlike in the object form, pid
  // can't be left out.
  if (root.kind() == json::Value::Kind::Array) {
    const auto& items = root.items();
    if (items.size() != 3) {
      return std::unexpected(endpoint_fault("invalid length " + std::to_string(items.size()) +
                                       ", expected an array of 3 elements (port, token, pid)",
                                   root));
    }
    auto port = read_number<std::uint16_t>(items[0], 0xFFFF, "u16");
    if (!port) return std::unexpected(port.error());
    auto token = read_token(items[1]);
    if (!token) return std::unexpected(token.error());
    auto pid = read_number<std::uint32_t>(items[2], 0xFFFFFFFF, "u32");
    if (!pid) return std::unexpected(pid.error());
    return Endpoint{*port, std::move(*token), *pid};
  }
  if (root.kind() != json::Value::Kind::Object) {
    return std::unexpected(endpoint_fault(json::invalid_type(root, "struct Endpoint"), root));
  }
  bool has_port = false, has_token = false;
  // Should a key appear twice among the members, the later value replaces the earlier. A pid that
  // is present must still be a valid u32, although it may be missing.
  for (const auto& m : root.members()) {
    if (m.key == "port") {
      auto port = read_number<std::uint16_t>(m.value, 0xFFFF, "u16");
      if (!port) return std::unexpected(port.error());
      out.port = *port;
      has_port = true;
    } else if (m.key == "token") {
      auto token = read_token(m.value);
      if (!token) return std::unexpected(token.error());
      out.token = std::move(*token);
      has_token = true;
    } else if (m.key == "pid") {
      auto pid = read_number<std::uint32_t>(m.value, 0xFFFFFFFF, "u32");
      if (!pid) return std::unexpected(pid.error());
      out.pid = *pid;
    }
  }
  // Checked after the loop because members may come in any order; a bad value is therefore
  // reported before a missing one.
  if (!has_port) return std::unexpected(endpoint_fault(json::missing_field("port"), root));
  if (!has_token) return std::unexpected(endpoint_fault(json::missing_field("token"), root));
  return out;
}

std::expected<void, IoError> publish_endpoint(const fs::path& file, const Endpoint& endpoint) {
  // A bare file name has no parent, so there is no folder to make. If making the folder fails, the
  // token is never written.
  if (file.has_parent_path()) {
    if (auto made = create_private_folder(file.parent_path()); !made) return made;
  }
  return save_file(file, encode_endpoint(endpoint));
}

void withdraw_endpoint(const fs::path& file, const Endpoint& endpoint) {
  const auto text = internal::read_file(file);
  if (!text) return;
  const auto current = read_endpoint(*text);
  // The token decides, not the pid or port, because it is drawn at random and a later instance has
  // a different one. A file that can't be read or parsed stays where it is, and the result of
  // unlink is ignored.
  if (current && current->token == endpoint.token) ::unlink(file.c_str());
}

}  // namespace ipc
