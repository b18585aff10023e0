/*
 * Computes each byte from its offset alone: the upper bits choose an 8-byte word, whose index is
 * mixed, and the low three bits choose a byte of that word. Strings, files and checks all go
 * through the same fill, so slices agree wherever they begin.
 */
#include "testing/pattern.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

namespace fixture {
namespace {

constexpr std::size_t kFileChunk = 1 << 20;

// splitmix64's finalizer: each 8-byte word of the pattern is the mix of its word index.
constexpr std::uint64_t mix(std::uint64_t x) {
  // Without this addition index 0 would stay 0 through the shifts and multiplications, and the
  // first eight bytes would be zeros.
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// Mixes once per word instead of once per byte. Offset 6 with 5 bytes takes 2 bytes from word 0,
// then 3 from word 1.
template <class Byte>
void fill(std::uint64_t offset, std::span<Byte> out) {
  std::size_t i = 0;
  while (i < out.size()) {
    const std::uint64_t pos = offset + i;
    const std::uint64_t word = mix(pos >> 3);
    const std::size_t take = std::min<std::size_t>(8 - (pos & 7), out.size() - i);
    // Shifting takes the lowest byte first whatever the machine's byte order, as pattern_byte()
    // does.
    for (std::size_t k = 0; k < take; ++k)
      out[i + k] = static_cast<Byte>(static_cast<std::uint8_t>(word >> (8 * ((pos & 7) + k))));
    i += take;
  }
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

[[noreturn]] void throw_errno(const char* what, const std::filesystem::path& path) {
  throw std::system_error(errno, std::generic_category(), std::string(what) + " " + path.string());
}

}  // namespace

std::uint8_t pattern_byte(std::uint64_t offset) {
  return static_cast<std::uint8_t>(mix(offset >> 3) >> (8 * (offset & 7)));
}

void fill_pattern(std::uint64_t offset, std::span<char> out) { fill(offset, out); }
void fill_pattern(std::uint64_t offset, std::span<std::byte> out) { fill(offset, out); }

std::string pattern(std::uint64_t offset, std::size_t n) {
  std::string s(n, '\0');
  fill_pattern(offset, std::span<char>(s));
  return s;
}

bool matches_pattern(std::uint64_t offset, std::string_view data) {
  char want[4096];
  // Empty data skips the loop and matches.
  for (std::size_t i = 0; i < data.size(); i += sizeof want) {
    const std::size_t n = std::min(sizeof want, data.size() - i);
    fill_pattern(offset + i, std::span<char>(want, n));
    if (std::memcmp(want, data.data() + i, n) != 0) return false;
  }
  return true;
}

void write_pattern_file(const std::filesystem::path& path, std::uint64_t size) {
  Fd f{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
  if (f.fd < 0) throw_errno("cannot create", path);
  std::vector<char> buf(kFileChunk);
  for (std::uint64_t done = 0; done < size;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), size - done));
    fill_pattern(done, std::span<char>(buf.data(), n));
    // write() may take only part of the piece, so `put` moves by what it took.
    for (std::size_t put = 0; put < n;) {
      const ssize_t w = ::write(f.fd, buf.data() + put, n - put);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) throw_errno("cannot write", path);
      put += static_cast<std::size_t>(w);
    }
    done += n;
  }
  // The descriptor is given up before closing, so ~Fd can't close it again when this throws.
  // Closing here, not in ~Fd, lets a late write error be reported.
  if (::close(std::exchange(f.fd, -1)) != 0) throw_errno("cannot close", path);
}

bool file_matches_pattern(const std::filesystem::path& path, std::uint64_t size) {
  Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) return false;
  std::vector<char> buf(kFileChunk);
  std::uint64_t done = 0;
  for (;;) {
    const ssize_t r = ::read(f.fd, buf.data(), buf.size());
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    // Only the end of the file can give true, and only when the count is exact: a shorter file
    // ends here with `done` below `size`.
    if (r == 0) return done == size;
    const auto n = static_cast<std::size_t>(r);
    // The length is checked first, so a file that is too long fails at the first piece past
    // `size`.
    if (done + n > size || !matches_pattern(done, std::string_view(buf.data(), n))) return false;
    done += n;
  }
}

}  // namespace fixture
