/*
 * Turns checksum text and answer headers into typed digests, and hashes files to compare against
 * them. Text passes through small hex or Base64 decoders, and a digest counts only when its byte
 * length fits its algorithm. File contents run block by block through one hasher object, which
 * hides whether zlib or OpenSSL does the work. The coroutine at the end joins the two sides: it
 * takes a verification slot, hashes the part file on the blocking pool, frees the slot and
 * compares raw bytes.
 */
#include "engine/files/verify.h"

#include "core/ascii.h"
#include "core/runtime.h"
#include "engine/http/base64.h"
#include "engine/files/internal/slot_pool.h"
#include "engine/files/internal/unicode.h"
#include "engine/files/state.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace verify {
namespace {

namespace fs = std::filesystem;

struct EvpDeleter {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// One running digest over the algorithms' libraries.
class Hasher {
 public:
  // Throws when OpenSSL can't start the digest. CRC-32 needs no context, so `ctx_` stays null for
  // it and the other methods must branch on `algo_` before touching it.
  explicit Hasher(HashAlgo algo) : algo_(algo) {
    if (algo_ == HashAlgo::Crc32) {
      crc_ = ::crc32(0L, Z_NULL, 0);
      return;
    }
    ctx_.reset(EVP_MD_CTX_new());
    // SHA-512 is the fallthrough, so a new algorithm needs its own branch here or it would be
    // hashed as SHA-512.
    const EVP_MD* md = algo_ == HashAlgo::Md5      ? EVP_md5()
                       : algo_ == HashAlgo::Sha1   ? EVP_sha1()
                       : algo_ == HashAlgo::Sha256 ? EVP_sha256()
                                                   : EVP_sha512();
    if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), md, nullptr) != 1) throw std::runtime_error("cannot start a digest");
  }

  void update(const unsigned char* data, std::size_t n) {
    if (algo_ == HashAlgo::Crc32) {
      // zlib takes at most 4 GiB per call; reads are 1 MiB.
      crc_ = ::crc32_z(crc_, data, n);
    } else if (EVP_DigestUpdate(ctx_.get(), data, n) != 1) {
      throw std::runtime_error("digest update failed");
    }
  }

  // Call once, after the last update: finalising ends the OpenSSL context's digest.
  std::vector<std::uint8_t> finish() {
    if (algo_ == HashAlgo::Crc32) {
      const auto v = static_cast<std::uint32_t>(crc_);
      // Most significant byte first, so the bytes read like the usual hex form: 0x12345678 becomes
      // 12 34 56 78.
      return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
              static_cast<std::uint8_t>(v)};
    }
    // Sized for the longest digest OpenSSL can produce, then cut to the length it reports, 32
    // bytes for SHA-256.
    std::vector<std::uint8_t> out(EVP_MAX_MD_SIZE);
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx_.get(), out.data(), &len) != 1) throw std::runtime_error("digest final failed");
    out.resize(len);
    return out;
  }

 private:
  HashAlgo algo_;
  uLong crc_ = 0;
  std::unique_ptr<EVP_MD_CTX, EvpDeleter> ctx_;
};

// Takes the error number as an argument so that the caller captures errno before the formatting
// here can change it.
IoError io_failure(const fs::path& path, int err) {
  return IoError{std::error_code(err, std::system_category()),
                 fmt::format("{}: {} (os error {})", unicode::lossy(path.native()),
                             std::system_category().message(err), err)};
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two digits make one byte: "4F" gives 4 * 16 + 15 = 79. An odd length or any other character
// rejects the whole text, while empty input gives an empty vector.
std::optional<std::vector<std::uint8_t>> decode_hex(std::string_view s) {
  if (s.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(s.size() / 2);
  for (std::size_t i = 0; i < s.size(); i += 2) {
    const int hi = hex_digit(s[i]), lo = hex_digit(s[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return out;
}

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Accepts printable ASCII and tabs; one other byte rules out the whole header value. An empty
// value passes.
bool is_visible(std::string_view value) {
  for (char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 || b > 0x7E) && b != '\t') return false;
  }
  return true;
}

// Strips every leading and trailing colon, so the bare form passes through unchanged.
std::string_view trim_colons(std::string_view s) {
  while (!s.empty() && s.front() == ':') s.remove_prefix(1);
  while (!s.empty() && s.back() == ':') s.remove_suffix(1);
  return s;
}

// A Base64 digest, in the structured-field form (":...:") or bare, of exactly the algorithm's length.
std::optional<Hash> decode_digest(HashAlgo algo, std::string_view encoded) {
  auto bytes = base64::decode(trim_colons(unicode::trim(encoded)));
  if (!bytes || bytes->size() != digest_length(algo)) return std::nullopt;
  return Hash{algo, std::move(*bytes)};
}

// The bare "sha" is the older Digest header spelling of SHA-1. Unknown names give nothing, and the
// caller skips that entry.
std::optional<HashAlgo> digest_algorithm(std::string_view token) {
  const std::string t = ascii::lower(unicode::trim(token));
  if (t == "sha-512") return HashAlgo::Sha512;
  if (t == "sha-256") return HashAlgo::Sha256;
  if (t == "sha-1" || t == "sha") return HashAlgo::Sha1;
  if (t == "md5") return HashAlgo::Md5;
  return std::nullopt;
}

// Keeps empty pieces: "a,,b" gives "a", "" and "b", and empty input gives one empty piece. The
// views point into the caller's text, which must outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  for (;;) {
    const std::size_t at = s.find(sep);
    out.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return out;
    s.remove_prefix(at + 1);
  }
}

}  // namespace

std::expected<std::vector<std::uint8_t>, IoError> file_digest(const fs::path& path, HashAlgo algo) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(io_failure(path, errno));
  // Closes the descriptor on every way out, including an exception from the hasher or the buffer
  // allocation below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  Hasher hasher(algo);
  std::vector<unsigned char> buffer(kReadBufferSize);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    // A signal interrupted the read before any data arrived, so nothing is lost by trying again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(io_failure(path, errno));
    if (n == 0) break;
    hasher.update(buffer.data(), static_cast<std::size_t>(n));
  }
  return hasher.finish();
}

std::optional<Hash> parse_checksum(std::string_view input) {
  const std::string_view text = unicode::trim(input);
  std::optional<std::string> name;
  std::string_view digest_text = text;
  const std::size_t sep = text.find_first_of(":=");
  if (sep != std::string_view::npos) {
    const std::string_view head = text.substr(0, sep);
    // Only letters, digits and hyphens before the separator count as an algorithm name. In "<hex>
    // *a:b.iso" the head contains spaces, so the colon belongs to the file name and the text is
    // read as a bare digest.
    if (std::all_of(head.begin(), head.end(), [](char c) { return is_ascii_alnum(c) || c == '-'; })) {
      std::string n = ascii::lower(head);
      // Dropping hyphens makes "SHA-256" and "sha256" the same name.
      std::erase(n, '-');
      name = std::move(n);
      digest_text = text.substr(sep + 1);
    }
  }
  // The first run of non-space characters: a line of a checksum list reads as its digest.
  digest_text = unicode::trim_start(digest_text);
  std::size_t end = 0;
  while (end < digest_text.size()) {
    // Bytes that don't decode stay in the run, so the hex decoder rejects them instead of the
    // digest being cut short there.
    const unicode::Decoded d = unicode::decode_at(digest_text, end);
    if (d.valid && unicode::is_white_space(d.cp)) break;
    end += d.length;
  }
  if (end == 0) return std::nullopt;
  auto bytes = decode_hex(digest_text.substr(0, end));
  if (!bytes) return std::nullopt;
  if (name) {
    for (HashAlgo a : kHashAlgos) {
      // Name and length must both agree: "md5:" followed by 64 hex digits gives nothing.
      if (*name == short_name(a) && bytes->size() == digest_length(a)) return Hash{a, std::move(*bytes)};
    }
    return std::nullopt;
  }
  for (HashAlgo a : kHashAlgos) {
    // With no name the length decides: 64 hex digits are 32 bytes, hence SHA-256.
    if (bytes->size() == digest_length(a)) return Hash{a, std::move(*bytes)};
  }
  return std::nullopt;
}

std::string hash_to_hex(const Hash& hash) {
  std::string out(short_name(hash.algo));
  out += ':';
  for (std::uint8_t b : hash.value) out += fmt::format("{:02x}", b);
  return out;
}

std::optional<Hash> server_digest(std::span<const HeaderView> headers) {
  std::vector<Hash> candidates;
  auto values_of = [&](std::string_view name) {
    std::vector<std::string_view> out;
    for (const auto& h : headers) {
      if (ascii::iequals(h.name, name) && is_visible(h.value)) out.push_back(h.value);
    }
    return out;
  };
  // Unlike `values_of`, this keeps unprintable values, so a bad first Content-MD5 is ignored
  // rather than replaced by the second.
  auto all_values_of = [&](std::string_view name) {
    std::vector<std::string_view> out;
    for (const auto& h : headers) {
      if (ascii::iequals(h.name, name)) out.push_back(h.value);
    }
    return out;
  };
  for (std::string_view header : {"repr-digest", "digest"}) {
    for (std::string_view value : values_of(header)) {
      for (std::string_view piece : split(value, ',')) {
        piece = unicode::trim(piece);
        // The first '=' ends the name; later ones may be Base64 padding and stay in the digest.
        const std::size_t eq = piece.find('=');
        if (eq == std::string_view::npos) continue;
        const auto algo = digest_algorithm(piece.substr(0, eq));
        if (!algo) continue;
        if (auto h = decode_digest(*algo, piece.substr(eq + 1))) candidates.push_back(std::move(*h));
      }
    }
  }
  // Content-MD5: its first value only.
  if (const auto md5 = all_values_of("content-md5"); !md5.empty() && is_visible(md5.front())) {
    if (auto h = decode_digest(HashAlgo::Md5, md5.front())) candidates.push_back(std::move(*h));
  }
  for (std::string_view value : values_of("x-goog-hash")) {
    for (std::string_view piece : split(value, ',')) {
      piece = unicode::trim(piece);
      if (!piece.starts_with("md5=")) continue;  // crc32c entries are not a digest we check
      if (auto h = decode_digest(HashAlgo::Md5, piece.substr(4))) candidates.push_back(std::move(*h));
    }
  }
  const Hash* best = nullptr;
  for (const Hash& h : candidates) {
    // Ranks by the order of the HashAlgo enumerators, so reordering them changes which digest
    // wins. With >=, a later equal replaces an earlier one: an MD5 from x-goog-hash beats one from
    // Content-MD5.
    if (!best || h.algo >= best->algo) best = &h;
  }
  if (!best) return std::nullopt;
  return *best;
}

asio::awaitable<std::expected<void, download::DownloadError>> verify_part_file(rt::Runtime& runtime, fs::path target,
                                                                             std::optional<Hash> expected,
                                                                             VerifyHooks hooks) {
  if (!expected) co_return std::expected<void, download::DownloadError>{};
  const Hash want = std::move(*expected);
  // Reported before waiting for a slot, so a queued download is already in its verifying phase.
  if (hooks.verifying) hooks.verifying();
  SlotPool::Permit permit = co_await SlotPool::verification().acquire();
  const fs::path part = state::part_file_path(target);
  const HashAlgo algo = want.algo;
  // Captures copies, so the job on the pool thread doesn't depend on this coroutine's variables.
  auto hash_part = [part, algo] { return file_digest(part, algo); };  // named: see core/README.md
  auto digest = co_await rt::run_blocking(runtime, std::move(hash_part));
  // Frees the slot as soon as the reading is over, so another download needn't wait for the
  // comparison and the hooks below.
  permit.reset();
  if (!digest) {
    download::DownloadError error = disk::error_from_io(std::move(digest.error()));
    co_return std::unexpected(std::move(error));
  }
  if (*digest != want.value) {
    download::DownloadError error = download::DownloadError::ChecksumMismatch{display_name(algo)};
    co_return std::unexpected(std::move(error));
  }
  if (hooks.push_message) hooks.push_message(fmt::format("Checksum verified ({})", display_name(algo)));
  co_return std::expected<void, download::DownloadError>{};
}

}  // namespace verify
