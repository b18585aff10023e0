/*
 * Keeps the list of paired devices in memory and in a JSON file, creates devices with a random
 * token and recognises a token presented later. load_devices builds the registry that the other
 * calls change; add_device and check_token write it back through save_devices, while forget_device
 * leaves the write to its caller. A token leaves here once, in add_device's result; after that the
 * registry knows it by its hash alone, so a lost token cannot be read back from the list. The
 * random and hex helpers serve ids and tokens alike.
 */
#include "remote/devices.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/json_read.h"
#include "core/json_text.h"
#include "core/json_value.h"
#include "core/log.h"
#include "core/utf8.h"
#include "ipc/safe_save.h"
#include "remote/host_rules.h"

namespace remote {

namespace {

const logging::Logger& devices_log() {
  static const auto logger = logging::get("vorq_remote::devices");
  return logger;
}

// Accepts a device as an object or as an array of five values in the order of kKeys, so ["1f",
// "pc", 5, 9, "ab"] reads like the object with those fields. Missing fields are reported before
// wrong types, and of several wrong types the first in field order is the one reported.
json::read::Read<Device> read_device(const json::Value& v) {
  using json::read::failure;
  static constexpr std::string_view kKeys[] = {"id", "name", "added", "seen", "hash"};
  // The length is settled here because field() indexes the array without a bounds check of its
  // own.
  if (v.kind() == json::Value::Kind::Array && v.items().size() != 5)
    return failure("invalid length " + std::to_string(v.items().size()) + ", expected struct Device with 5 elements", v);
  if (v.kind() != json::Value::Kind::Object && v.kind() != json::Value::Kind::Array)
    return failure(json::invalid_type(v, "struct Device"), v);
  auto field = [&](std::string_view key) -> const json::Value* {
    if (v.kind() == json::Value::Kind::Object) return v.find(key);
    for (std::size_t i = 0; i < 5; ++i)
      if (kKeys[i] == key) return &v.items()[i];
    return nullptr;
  };
  Device d;
  for (const std::string_view key : {"id", "name", "added", "seen", "hash"})
    if (field(key) == nullptr) return failure(json::missing_field(key), v);
  auto id = json::read::text(*field("id"));
  auto name = json::read::text(*field("name"));
  auto added = json::read::integer<std::uint64_t>(*field("added"));
  auto seen = json::read::integer<std::uint64_t>(*field("seen"));
  auto hash = json::read::text(*field("hash"));
  if (!id) return std::unexpected(id.error());
  if (!name) return std::unexpected(name.error());
  if (!added) return std::unexpected(added.error());
  if (!seen) return std::unexpected(seen.error());
  if (!hash) return std::unexpected(hash.error());
  return Device{.id = *id, .name = *name, .added = *added, .seen = *seen, .hash = *hash};
}

// Gives the whole list or an error text, never a partial list; load_devices puts that text into
// its warning.
std::expected<std::vector<Device>, std::string> parse_devices(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return std::unexpected(value.error().text());
  auto list = json::read::list(*value, read_device);
  if (!list) return std::unexpected(list.error().text());
  return *list;
}

// Unicode white space as the trim of a device name sees it.
bool is_white(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Builds the code point from the `len` bytes at `at` without checking them, so the text must be
// valid UTF-8 and `len` its sequence length. For the bytes E2 80 AE, 0x2 << 12, 0 << 6 and 0x2E
// combine to U+202E.
char32_t decode_at(std::string_view s, std::size_t at, std::size_t len) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[at + i]); };
  if (len == 1) return b(0);
  if (len == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  if (len == 3) return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
}

}  // namespace

std::vector<unsigned char> random_bytes(std::size_t n) {
  std::vector<unsigned char> out(n);
  // RAND_bytes reports success with 1 alone. On failure the process stops, because going on could
  // hand out the zeros the vector was filled with as an id or a token.
  if (n > 0 && RAND_bytes(out.data(), static_cast<int>(n)) != 1) {
    std::fputs("the system's random number generator\n", stderr);
    std::abort();
  }
  return out;
}

std::string hex(const unsigned char* bytes, std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0xF];
  }
  return out;
}

// Hashes the characters as given. For a token these are the 64 hex digits, not the 32 bytes behind
// them, so the same digits in upper case give another hash and do not match.
std::string sha256_hex(std::string_view text) {
  unsigned char digest[32];
  unsigned int len = 0;
  EVP_Digest(text.data(), text.size(), digest, &len, EVP_sha256(), nullptr);
  return hex(digest, len);
}

// Collects the kept characters first and trims afterwards, so blanks count towards the 40: a name
// that starts with 40 blanks ends as "?" whatever follows them. Dropped characters do not count. A
// tab is dropped, not turned into a blank, so the letters on both sides of it join.
std::string clean_name(std::string_view name) {
  const std::string text = utf8::lossy(name);
  std::vector<std::pair<std::size_t, std::size_t>> kept;  // byte ranges of the kept characters
  // Runs parallel to `kept`: one index means one character in both, so the trim can test code
  // points while the output copies bytes.
  std::vector<char32_t> chars;
  for (std::size_t at = 0; at < text.size() && kept.size() < 40;) {
    std::size_t len = utf8::sequence_length(text, at);
    // A step of at least one byte guarantees that the loop reaches the end.
    if (len == 0) len = 1;
    const char32_t c = decode_at(text, at, len);
    // Control characters go, and so do the bidirectional embeddings, overrides and isolates: a
    // name is shown among others in the window, and "U+202E" would turn what follows it around.
    const bool bidi_control = (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    if (!(c < 0x20 || (c >= 0x7F && c <= 0x9F) || bidi_control)) {
      kept.emplace_back(at, len);
      chars.push_back(c);
    }
    at += len;
  }
  std::size_t first = 0, last = kept.size();
  while (first < last && is_white(chars[first])) ++first;
  while (last > first && is_white(chars[last - 1])) --last;
  std::string out;
  for (std::size_t i = first; i < last; ++i) out.append(text, kept[i].first, kept[i].second);
  return out.empty() ? "?" : out;
}

DeviceRegistry load_devices(const std::filesystem::path& path) {
  // Starting last_save at the load time keeps check_token from writing the file for a new `seen`
  // alone during the first 600 seconds.
  DeviceRegistry registry{.devices = {}, .path = path, .last_save = unix_seconds()};
  std::error_code ec;
  // Just a certain absence counts as a missing file. When the look itself fails, ec is set and the
  // read below decides.
  if (!std::filesystem::exists(path, ec) && !ec) return registry;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  std::string problem;
  // An empty file lands here too: inserting a stream buffer that yields no characters sets the
  // fail bit.
  if (!in || !(bytes << in.rdbuf())) {
    problem = "it cannot be read";
  } else if (auto parsed = parse_devices(bytes.str())) {
    registry.devices = std::move(*parsed);
    return registry;
  } else {
    problem = parsed.error();
  }
  // The suffix is added to the full path, so the renamed file stays in the same folder.
  auto aside = path;
  aside += ".corrupt-" + std::to_string(unix_seconds());
  std::filesystem::rename(path, aside, ec);
  if (ec)
    devices_log().warn("remote control: the paired devices in {} were not read ({}) and could not be set aside: {}", path.string(),
               problem, ec.message());
  else
    devices_log().warn("remote control: the paired devices in {} were not read ({}); the file was kept as {}", path.string(), problem,
               aside.string());
  return registry;
}

std::string devices_text(const std::vector<Device>& devices) {
  if (devices.empty()) return "[]";
  std::string out = "[\n";
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const auto& d = devices[i];
    out += "  {\n    \"id\": " + json::quoted(d.id) + ",\n    \"name\": " + json::quoted(d.name) +
           ",\n    \"added\": " + std::to_string(d.added) + ",\n    \"seen\": " + std::to_string(d.seen) +
           ",\n    \"hash\": " + json::quoted(d.hash) + "\n  }";
    out += i + 1 < devices.size() ? ",\n" : "\n";
  }
  return out + "]";
}

void save_devices(DeviceRegistry& registry) {
  // Set before the write and kept when the write fails, so check_token tries again after another
  // 600 seconds and not at each token.
  registry.last_save = unix_seconds();
  std::error_code ec;
  const auto folder = registry.path.parent_path();
  if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
    std::filesystem::create_directories(folder, ec);
    // A folder that was already there keeps its mode; this applies to one made just now.
    if (!ec) ::chmod(folder.c_str(), 0700);
  }
  if (auto saved = ipc::save_file(registry.path, devices_text(registry.devices)); !saved)
    devices_log().warn("remote control: the paired devices could not be saved: {}", saved.error().message);
}

NewDevice add_device(DeviceRegistry& registry, std::string_view name) {
  const auto token_bytes = random_bytes(32);
  std::string token = hex(token_bytes.data(), token_bytes.size());
  std::string id;
  // Four random bytes can repeat, so ids are drawn until none in the list is equal. With a shared
  // id, forget_device would remove both devices.
  do {
    const auto b = random_bytes(4);
    id = hex(b.data(), b.size());
  } while (std::any_of(registry.devices.begin(), registry.devices.end(), [&](const Device& d) { return d.id == id; }));
  const auto now = unix_seconds();
  Device device{.id = id, .name = clean_name(name), .added = now, .seen = now, .hash = sha256_hex(token)};
  registry.devices.push_back(device);
  save_devices(registry);
  return {std::move(device), std::move(token)};
}

// The loop has no early exit, which keeps its time independent of the match's place. Should two
// entries hold the same hash, the later one wins.
std::optional<Device> check_token(DeviceRegistry& registry, std::string_view token) {
  const std::string digest = sha256_hex(token);
  std::optional<std::size_t> match;
  for (std::size_t i = 0; i < registry.devices.size(); ++i) {
    const auto& stored = registry.devices[i].hash;
    // The comparison below reads digest.size() bytes from both sides, and a hash that came from
    // the file can have another length.
    if (stored.size() != digest.size()) continue;
    if (CRYPTO_memcmp(stored.data(), digest.data(), digest.size()) == 0) match = i;
  }
  if (!match) return std::nullopt;
  const auto now = unix_seconds();
  registry.devices[*match].seen = now;
  auto copy = registry.devices[*match];
  // The first test guards the unsigned subtraction: with last_save at 1000 and the clock set back
  // to 990, the difference would wrap to a huge number and force a save. With last_save at 1000,
  // nothing is written at 1600, but at 1601 it is.
  if (now > registry.last_save && now - registry.last_save > 600) save_devices(registry);
  return copy;
}

// Changes memory alone: until save_devices runs, loading the file again brings the device back.
bool forget_device(DeviceRegistry& registry, std::string_view id) {
  return std::erase_if(registry.devices, [&](const Device& d) { return d.id == id; }) > 0;
}

}  // namespace remote
