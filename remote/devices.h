#pragma once
// The paired devices of the remote control and their file devices.json (mode 0600, in the 0700
// service folder). Only a SHA-256 hash of each bearer token is kept; presented tokens are compared
// in time that does not depend on which device matches. Every function except load, clean_name
// and random_bytes runs on a registry the caller holds under its devices lock.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace remote {

struct Device {
  std::string id;    // 8 lower-case hex digits
  std::string name;  // cleaned, never empty
  std::uint64_t added = 0;
  std::uint64_t seen = 0;
  std::string hash;  // SHA-256 of the token text, 64 lower-case hex digits
  bool operator==(const Device&) const = default;
};

struct DeviceRegistry {
  std::vector<Device> devices;
  std::filesystem::path path;  // devices.json
  std::uint64_t last_save = 0;
};

// Reads `path`. A missing file gives an empty list; a file that cannot be read or is not a valid
// list is renamed to "devices.json.corrupt-<seconds>" with a warning, so its pairings can still be
// recovered by hand, and the list starts empty.
[[nodiscard]] DeviceRegistry load_devices(const std::filesystem::path& path);
// The file's text: pretty-printed with two blanks, "[]" when empty, no final line end.
[[nodiscard]] std::string devices_text(const std::vector<Device>& devices);
// Writes the list (the folder made 0700 when missing); a failure is logged, never returned.
void save_devices(DeviceRegistry& registry);

struct NewDevice {
  Device device;
  std::string token;  // 64 lower-case hex digits, handed to the device once
};
// Appends a device for `name` and saves.
NewDevice add_device(DeviceRegistry& registry, std::string_view name);
// The device whose hash matches the token (its `seen` set to now; saved when the last save is more
// than 600 s old), or none.
std::optional<Device> check_token(DeviceRegistry& registry, std::string_view token);
// Removes every device with `id`; true when the list shrank (the caller then saves).
bool forget_device(DeviceRegistry& registry, std::string_view id);

// Control characters dropped, the first 40 characters kept, Unicode white space trimmed; "?" when
// nothing is left.
[[nodiscard]] std::string clean_name(std::string_view name);
// Bytes from OpenSSL's generator; its failure ends the process ("the system's random number generator").
[[nodiscard]] std::vector<unsigned char> random_bytes(std::size_t n);
[[nodiscard]] std::string hex(const unsigned char* bytes, std::size_t n);
[[nodiscard]] std::string sha256_hex(std::string_view text);

}  // namespace remote
