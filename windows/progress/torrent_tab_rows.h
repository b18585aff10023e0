#pragma once
// The rows of the torrent tabs of the progress window: a torrent's files (also the torrent files
// dialog's), its parts and its lines. Each row is its cells as texts. UI thread (translation and
// number formats).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace progress {

using Row = std::vector<std::string>;

struct FileEntry {
  std::string name;
  std::uint64_t size = 0;
  std::uint64_t downloaded = 0;
  bool selected = true;
};
struct PartEntry {
  std::string name;
  std::optional<std::string> second;
  std::uint64_t first_bytes = 0;
  std::uint64_t second_bytes = 0;
};

// Name, size and progress with one fraction digit (100% for an empty file), or "Skipped" when the
// file is not selected.
[[nodiscard]] std::vector<Row> file_rows(std::span<const FileEntry> files);
// Name, the second text or "", and the two byte counts as sizes.
[[nodiscard]] std::vector<Row> part_rows(std::span<const PartEntry> parts);
// One cell per line.
[[nodiscard]] std::vector<Row> text_rows(std::span<const std::string> lines);

}  // namespace progress
