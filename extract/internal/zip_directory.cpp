/*
 * Finds the central directory from the end of the zip, walks its entries and turns each into a
 * span of file offsets. The spans are then sorted by start, so that only neighbours need
 * comparing. A Source error is passed on as it is, while a read that gives false becomes Damaged.
 */
#include "extract/internal/zip_directory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace extract::detail {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Little-endian, built from the last byte down: the bytes 34 12 give 0x12, then 0x1234. The cast
// keeps bytes from 0x80 up from being sign-extended.
std::uint64_t le(const char* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

struct Directory {
  std::uint64_t entries = 0;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

Result<Directory> find_directory(Source& source) {
  const std::uint64_t total = source.total();
  // The end record is 22 bytes plus a comment whose length field has 16 bits, so it starts at most
  // 22 + 65535 = 65557 bytes before the end.
  const std::uint64_t tail_size = std::min<std::uint64_t>(total, 65'557);
  std::vector<char> tail(tail_size);
  auto read = source.read_at(total - tail_size, tail.data(), tail.size());
  if (!read) return std::unexpected(read.error());
  if (!*read) return std::unexpected(damaged("the end of the zip can't be read"));
  std::size_t at = std::string_view::npos;
  // Searches backwards, so the match nearest the end wins. The first i tried is size - 22, the
  // last place a whole record fits; a tail under 22 bytes skips the loop.
  for (std::size_t i = tail.size() >= 22 ? tail.size() - 22 + 1 : 0; i-- > 0;) {
    if (std::memcmp(tail.data() + i, "PK\x05\x06", 4) == 0) {
      at = i;
      break;
    }
  }
  if (at == std::string_view::npos) return std::unexpected(damaged("no end of central directory"));
  const char* end = tail.data() + at;
  // The record holds the size before the offset, hence the reads at 10, 16 and 12 to suit the
  // field order of Directory.
  Directory dir{le(end + 10, 2), le(end + 16, 4), le(end + 12, 4)};
  const std::uint64_t end_offset = total - tail_size + at;
  // All ones in a field says the real value may be in the zip64 record, found through the 20-byte
  // locator right before this one. Without a locator the small values stand.
  if ((dir.entries == 0xFFFF || dir.offset == 0xFFFFFFFF || dir.size == 0xFFFFFFFF) && end_offset >= 20) {
    char locator[20];
    auto got = source.read_at(end_offset - 20, locator, sizeof locator);
    if (!got) return std::unexpected(got.error());
    if (*got && std::memcmp(locator, "PK\x06\x07", 4) == 0) {
      char record[56];
      auto got64 = source.read_at(le(locator + 8, 8), record, sizeof record);
      if (!got64) return std::unexpected(got64.error());
      if (!*got64 || std::memcmp(record, "PK\x06\x06", 4) != 0) return std::unexpected(damaged("bad zip64 end record"));
      dir = {le(record + 32, 8), le(record + 48, 8), le(record + 40, 8)};
    }
  }
  return dir;
}

// Stops at the maximum instead of wrapping: a wrapped end would be small and make an overlapping
// span look apart.
std::uint64_t add(std::uint64_t a, std::uint64_t b) { return a > kMax - b ? kMax : a + b; }

}  // namespace

Result<std::uint64_t> check_zip_overlap(Source& source) {
  auto dir = find_directory(source);
  if (!dir) return std::unexpected(dir.error());
  // Comes before the allocation, so a made-up size can't ask for more memory than the file is
  // long.
  if (dir->size > source.total()) return std::unexpected(damaged("the central directory is cut off"));
  std::vector<char> listing(static_cast<std::size_t>(dir->size));
  auto read = source.read_at(dir->offset, listing.data(), listing.size());
  if (!read) return std::unexpected(read.error());
  if (!*read) return std::unexpected(damaged("the central directory can't be read"));

  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
  std::size_t pos = 0;
  for (std::uint64_t i = 0; i < dir->entries; ++i) {
    // The fixed 46 bytes must be there before the length fields in them are read; the second check
    // covers the name, extra field and comment.
    if (pos + 46 > listing.size() || std::memcmp(listing.data() + pos, "PK\x01\x02", 4) != 0) {
      return std::unexpected(damaged("bad central directory entry"));
    }
    const char* h = listing.data() + pos;
    std::uint64_t compressed = le(h + 20, 4);
    const std::uint64_t uncompressed32 = le(h + 24, 4);
    const std::size_t name_length = le(h + 28, 2), extra_length = le(h + 30, 2), comment_length = le(h + 32, 2);
    std::uint64_t local = le(h + 42, 4);
    if (pos + 46 + name_length + extra_length + comment_length > listing.size()) {
      return std::unexpected(damaged("bad central directory entry"));
    }
    // Zip64 sizes and offsets, in this order, for the fields that hold all ones.
    const char* extra = h + 46 + name_length;
    for (std::size_t e = 0; e + 4 <= extra_length;) {
      const std::uint64_t id = le(extra + e, 2), length = le(extra + e + 2, 2);
      if (id == 0x0001) {
        std::size_t field = e + 4;
        // Moves on by 8 bytes only for a field that is all ones: when only local is, its offset is
        // the first value in the block.
        const auto take = [&](std::uint64_t& value) {
          if (value == 0xFFFFFFFF && field + 8 <= e + 4 + length && field + 8 <= extra_length) {
            value = le(extra + field, 8);
            field += 8;
          }
        };
        // Not used afterwards, but it has to be taken so that field steps past its 8 bytes.
        std::uint64_t uncompressed = uncompressed32;
        take(uncompressed);
        take(compressed);
        take(local);
      }
      e += 4 + length;
    }
    char header[30];
    auto got = source.read_at(local, header, sizeof header);
    if (!got) return std::unexpected(got.error());
    if (!*got || std::memcmp(header, "PK\x03\x04", 4) != 0) return std::unexpected(damaged("bad local header"));
    // Uses the local header's own name and extra lengths, which can differ from those in the
    // central directory.
    const std::uint64_t data = local + 30 + le(header + 26, 2) + le(header + 28, 2);
    spans.emplace_back(local, add(data, compressed));
    pos += 46 + name_length + extra_length + comment_length;
  }
  std::sort(spans.begin(), spans.end());
  // Spans may touch: 0 to 100 and 100 to 180 pass, while 90 to 180 after 0 to 100 fails since 90 <
  // 100. Two entries sharing one local header fail too.
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first < spans[i - 1].second) return std::unexpected(damaged("entries overlap"));
  }
  return spans.size();
}

}  // namespace extract::detail
