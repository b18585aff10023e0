#pragma once
// Multi-part archive sets: recognising a part by its name, finding the parts of a split set on
// disk, and reading them as one byte stream. Names are compared lower-cased; a base is cut from
// the name itself and keeps its letter case.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/unique_fd.h"
#include "extract/extract_error.h"

namespace extract::volumes {

enum class VolumeStyle : std::uint8_t {
  rar_parts,  // base.partN.rar
  old_rar,    // base.rar is part 1, base.rNN is part NN + 2
  split,      // base.7z.NNN or base.zip.NNN (the kind comes from the content)
};

struct Volume {
  std::string base{};  // may be empty
  std::uint32_t number = 0;
  VolumeStyle style = VolumeStyle::split;
  bool operator==(const Volume&) const = default;
};

// `name` is a file name without folders. Pure.
[[nodiscard]] std::optional<Volume> parse_volume_name(std::string_view name);

// Two parts of one set: the same style and the same base once both are lower-cased. Pure.
[[nodiscard]] bool same_set(const Volume& a, const Volume& b);

// Parts 1..N of the split set whose part 1 is `first`, gaps of up to ten numbers included (they are
// reported when the parts are opened). Only tests whether names exist; never above 999.
[[nodiscard]] std::vector<std::filesystem::path> volume_paths(const std::filesystem::path& first);

// The parts of a split set read as one stream. Owns the open parts. One thread at a time.
class MultiVolume {
 public:
  struct Part {
    posix::UniqueFd fd;
    std::uint64_t size = 0;  // taken when opened
  };
  explicit MultiVolume(std::vector<Part> parts);

  // Fills at most `size` bytes from the position, never across a part boundary; 0 at the end
  // (also when a part shrank). Io when a part can't be read.
  [[nodiscard]] Result<std::size_t> read(char* buffer, std::size_t size);
  // `whence` is SEEK_SET, SEEK_CUR or SEEK_END; a position before the start is refused (nothing).
  [[nodiscard]] std::optional<std::uint64_t> seek(std::int64_t offset, int whence);
  [[nodiscard]] std::uint64_t total() const { return total_; }
  [[nodiscard]] std::uint64_t position() const { return position_; }

 private:
  std::vector<Part> parts_;
  std::uint64_t total_ = 0;
  std::uint64_t position_ = 0;
};

// Opens every part volume_paths lists: MissingVolume with the first absent part's number, Io for
// any other failure (the parts already opened are closed).
[[nodiscard]] Result<MultiVolume> open_volumes(const std::filesystem::path& first);

}  // namespace extract::volumes
