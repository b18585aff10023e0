#pragma once
// The resume record of an unfinished download and its state file `<target>.vorq.json`, which sits
// beside the part file `<target>.vorq.part`. A state file is read strictly (every failure is one
// text beginning with the file's path) and always written whole through the safe-save routine,
// readable by the owner only (it may hold a password inside an address), so a reader sees either
// the old or the new complete file.

#include "core/io_error.h"
#include "core/url.h"
#include "engine/files/hash.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace state {

inline constexpr std::uint32_t kVersion = 1;

// What a server's answer said about the file's identity. All three absent: nothing usable.
struct Validators {
  std::optional<std::string> etag;       // a strong tag, quotes included
  std::optional<std::string> etag_host;  // host of the address that gave the etag
  std::optional<std::string> last_modified;
  [[nodiscard]] bool empty() const { return !etag && !etag_host && !last_modified; }
  bool operator==(const Validators&) const = default;
};

// Bytes [start, cursor) are in the part file; the segment ends at `end` (exclusive).
struct SavedSegment {
  std::uint64_t start = 0;
  std::uint64_t cursor = 0;
  std::uint64_t end = 0;
  bool operator==(const SavedSegment&) const = default;
};

struct ResumeState {
  std::uint32_t version = kVersion;
  url::Url url{};
  url::Url final_url{};
  std::filesystem::path dest;  // the target file; state and part files are named after it
  std::uint64_t size = 0;
  Validators validators{};
  std::optional<std::string> validator;  // legacy single validator: read, never written
  std::vector<SavedSegment> segments;    // in file order
  std::optional<std::string> content_type;
  std::optional<verify::Hash> checksum;
  bool asked_as_vorq = false;  // the server refused the browser's agent; ask with our own
  bool final_get = false;      // the request has become a plain GET without a body
  bool operator==(const ResumeState&) const = default;
};

// "<target>.vorq.json" and "<target>.vorq.part": the suffix is added to the whole name.
inline constexpr std::string_view kStateSuffix = ".vorq.json";
inline constexpr std::string_view kPartSuffix = ".vorq.part";
// The names older versions gave them (see adopt_legacy_files).
inline constexpr std::string_view kLegacyStateSuffix = ".velunt.json";
inline constexpr std::string_view kLegacyPartSuffix = ".velunt.part";
[[nodiscard]] std::filesystem::path state_file_path(const std::filesystem::path& target);
[[nodiscard]] std::filesystem::path part_file_path(const std::filesystem::path& target);

// The file's text for a record; nothing when `dest` is not valid UTF-8.
[[nodiscard]] std::optional<std::string> serialize(const ResumeState& record);
// Replaces the state file with the record (mode 0600). On failure the old file stays. Blocking.
[[nodiscard]] std::expected<void, IoError> write_fields(const ResumeState& record,
                                                       const std::filesystem::path& state_path);
// Flushes the part file (so the file never claims bytes not on disk), puts `segments` into the
// record and writes it. A failed flush leaves the state file untouched. Blocking.
[[nodiscard]] std::expected<void, IoError> flush_and_write(ResumeState& record, int part_fd,
                                                          std::vector<SavedSegment> segments,
                                                          const std::filesystem::path& state_path);

// Moves `<target>.velunt.json` / `.velunt.part` to the current names unless a current file is
// there; true when the state file now has its current name through this call. Reports no errors.
bool adopt_legacy_files(const std::filesystem::path& target);

// Bytes already in the part file. A damaged segment (cursor before start) counts 0; the sum
// saturates instead of wrapping.
[[nodiscard]] std::uint64_t downloaded_bytes(const ResumeState& record);

// The validators worth keeping from one answer: a strong ETag (trimmed) with its host, and a
// Last-Modified only when a Date at least one second later came with it. A weak or unquoted
// ETag keeps nothing at all.
[[nodiscard]] Validators validators_from_answer(std::optional<std::string_view> etag,
                                                std::optional<std::string_view> last_modified,
                                                std::optional<std::string_view> date,
                                                std::optional<std::string_view> host);
// At least two bytes, a double quote at both ends and none between.
[[nodiscard]] bool is_strong_etag(std::string_view text);

}  // namespace state
