#pragma once
// The per-user sealing key and the "sealed:" text form: AES-256-GCM with a random 96-bit nonce and
// the entry key as associated data; text = "sealed:" + base64(version 1, nonce, ciphertext, tag).

#include <array>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace secrets::detail {

using SealKey = std::array<unsigned char, 32>;

inline constexpr std::string_view kSealedPrefix = "sealed:";

// $XDG_CONFIG_HOME/zarodownload/seal.key (default ~/.config); empty when no home is known.
[[nodiscard]] std::filesystem::path default_seal_key_path();

// Reads the key file: a regular file of exactly 32 bytes, owned by this user, readable by no one
// else. With `create`, a missing file is made (0600, its folder 0700) from the system's random
// source; when two processes race, the first file made wins. Refuses a file inside `data_dir`,
// which may be copied or carried along with downloads.json. Gives the finished problem text.
[[nodiscard]] std::expected<SealKey, std::string> load_seal_key(const std::filesystem::path& file, bool create,
                                                                const std::optional<std::filesystem::path>& data_dir);

[[nodiscard]] std::string seal_with(const SealKey& key, std::string_view secret, std::string_view aad);
// The secret of a whole "sealed:" text, or nullopt when it is malformed, of another version, was
// sealed under another key or entry, was changed, or is not UTF-8.
[[nodiscard]] std::optional<std::string> open_with(const SealKey& key, std::string_view text, std::string_view aad);

// Standard base64 with "=" padding; decoding accepts only the canonical form.
[[nodiscard]] std::string base64_encode(std::span<const unsigned char> bytes);
[[nodiscard]] std::optional<std::string> base64_decode(std::string_view text);

}  // namespace secrets::detail
