#pragma once
// A torrent of test bytes: a pattern file written for the test, and the torrent made of it.

#include <cstdint>
#include <expected>
#include <filesystem>

#include "testing/pattern.h"
#include "torrent/torrent_create.h"

namespace torrent_test {

// The torrent of a pattern file of `size` bytes, written at `file` first.
inline std::expected<torrent::CreatedTorrent, torrent::CreateError> pattern_torrent(const std::filesystem::path& file,
                                                                                   std::uint64_t size) {
  fixture::write_pattern_file(file, size);
  return torrent::create_torrent(file);
}

}  // namespace torrent_test
