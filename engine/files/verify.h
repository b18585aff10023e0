#pragma once
// Checksums: reading the texts users type or paste, reading the digests a server states in its
// answer headers, hashing files, and the engine step that checks a finished part file. At most two
// downloads read their part files for verification at once in the whole process.

#include "core/io_error.h"
#include "engine/download_error.h"
#include "engine/files/hash.h"

#include <asio/awaitable.hpp>

#include <concepts>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rt {
class Runtime;
}

namespace verify {

inline constexpr std::size_t kReadBufferSize = 1 << 20;
inline constexpr std::size_t kVerificationSlots = 2;

// The digest of a whole file, or the I/O error of opening or reading it ("{path}: {error}").
// Blocking: call it on a blocking-pool thread or a worker thread of its own.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, IoError> file_digest(const std::filesystem::path& path,
                                                                           HashAlgo algo);

// "sha256:<hex>", "SHA-256=<hex>", "<hex>  *file.iso" and bare hex (its length picks the
// algorithm); nothing for anything else.
[[nodiscard]] std::optional<Hash> parse_checksum(std::string_view text);
// "sha256:<lower-case hex>"; parse_checksum reads it back.
[[nodiscard]] std::string hash_to_hex(const Hash& hash);

struct HeaderView {
  std::string_view name;
  std::string_view value;
};
// The strongest digest of the whole file that the answer's Repr-Digest, Digest, Content-MD5 or
// x-goog-hash headers state; among equals the last one read wins. Names compare without case.
[[nodiscard]] std::optional<Hash> server_digest(std::span<const HeaderView> headers);
// Any header list whose items have `name` and `value`.
template <class Headers>
  requires(!std::convertible_to<const Headers&, std::span<const HeaderView>>)
[[nodiscard]] std::optional<Hash> server_digest(const Headers& headers) {
  std::vector<HeaderView> views;
  for (const auto& h : headers) views.push_back(HeaderView{h.name, h.value});
  return server_digest(std::span<const HeaderView>(views));
}

// What the verification step reports to its download while it runs.
struct VerifyHooks {
  std::function<void()> verifying{};                 // the download enters its verifying phase
  std::function<void(std::string)> push_message{};   // "Checksum verified (SHA-256)"
};

// Checks the part file of `target` against `expected` (success at once when there is none). Waits
// for one of the process-wide verification slots, hashes on the runtime's blocking pool and gives
// the slot back whatever happens. Mismatch: ChecksumMismatch; unreadable file: the error of
// disk::error_from_io. The part file is left as it is either way. Call from a runtime task.
asio::awaitable<std::expected<void, download::DownloadError>> verify_part_file(rt::Runtime& runtime,
                                                                             std::filesystem::path target,
                                                                             std::optional<Hash> expected,
                                                                             VerifyHooks hooks = {});

}  // namespace verify
