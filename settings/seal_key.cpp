/*
 * Keeps a 32-byte key in a file of the current user and uses it to turn secrets into printable
 * sealed texts and back with AES-256-GCM. load_seal_key reads the key and, where allowed, makes a
 * missing one and reads it back. seal_with packs version, nonce, ciphertext and tag into one
 * base64 blob and open_with takes the same layout apart, so the two must change together. Nothing
 * is cached here; the caller holds the key.
 */
#include "settings/internal/seal_key.h"

#include "core/utf8.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace secrets::detail {
namespace {

// First byte of a sealed blob. open_with refuses any other value, so raising it makes texts sealed
// earlier unreadable unless the old value is still accepted.
constexpr unsigned char kVersion = 1;
// GCM's default nonce length in OpenSSL, which is why neither direction sets a length on the
// context.
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

struct CipherFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

// Closes its descriptor at the end of the scope; the -1 of a failed open is skipped. Build it in
// place, since a copy would close the same descriptor again.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

std::string errno_text(int error) { return std::strerror(error); }

// Compares whole path components, so /data2/k is not inside /data as a plain text prefix would
// suggest. weakly_canonical resolves links and ".." and accepts a file that doesn't exist yet.
bool inside(const std::filesystem::path& file, const std::filesystem::path& folder) {
  std::error_code ec;
  const auto f = std::filesystem::weakly_canonical(file, ec);
  if (ec) return false;
  const auto d = std::filesystem::weakly_canonical(folder, ec);
  if (ec) return false;
  auto fi = f.begin();
  for (auto di = d.begin(); di != d.end(); ++di, ++fi) {
    if (di->empty()) continue;  // trailing separator
    if (fi == f.end() || *fi != *di) return false;
  }
  return true;
}

// An empty error text means that the file or its folder doesn't exist; load_seal_key relies on
// this to tell a missing key from an unusable one.
std::expected<SealKey, std::string> read_key(const std::filesystem::path& file) {
  Fd f{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
  if (f.fd < 0) return std::unexpected(errno == ENOENT ? std::string() : errno_text(errno));
  struct stat st {};
  // The checks ask the open descriptor, not the path, so they hold for the very file that is read
  // below even if its name is replaced meanwhile.
  if (::fstat(f.fd, &st) != 0) return std::unexpected(errno_text(errno));
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return std::unexpected("it is not a file of this user");
  // Any group or other bit refuses the file: 0640 & 077 leaves 040, while 0600 and 0400 leave 0.
  if ((st.st_mode & 077) != 0) return std::unexpected("others may read it (its mode must be 0600)");
  SealKey key{};
  const ssize_t n = ::read(f.fd, key.data(), key.size());
  unsigned char extra = 0;
  // The extra read must meet the end of the file, so a 33-byte file is refused as well as a short
  // one.
  if (n != static_cast<ssize_t>(key.size()) || ::read(f.fd, &extra, 1) != 0) {
    return std::unexpected("it is not 32 bytes long");
  }
  return key;
}

// Makes the file through a private temporary name and a hard link, so no reader ever sees a
// partial key and a concurrent maker's key is never replaced.
std::expected<void, std::string> make_key(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.parent_path();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(ec.message());
  ::chmod(folder.c_str(), 0700);
  SealKey key{};
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return std::unexpected("no random bytes");
  // A file left under this name by an earlier process with the same id is removed first, because
  // O_EXCL below would fail on it.
  const std::filesystem::path temp = folder / (".seal.key." + std::to_string(::getpid()) + ".tmp");
  ::unlink(temp.c_str());
  {
    Fd f{::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600)};
    if (f.fd < 0) return std::unexpected(errno_text(errno));
    // The bytes must be on disk before the link gives them their final name, or a crash could
    // leave that name on an incomplete key.
    if (::write(f.fd, key.data(), key.size()) != static_cast<ssize_t>(key.size()) || ::fsync(f.fd) != 0) {
      // Saved before unlink, which may overwrite errno.
      const int error = errno;
      ::unlink(temp.c_str());
      return std::unexpected(errno_text(error));
    }
  }
  const int linked = ::link(temp.c_str(), file.c_str());
  const int error = errno;
  ::unlink(temp.c_str());
  // EEXIST counts as success: another maker was first, and load_seal_key then reads that key.
  if (linked != 0 && error != EEXIST) return std::unexpected(errno_text(error));
  // Syncing the folder makes the new name itself durable. This is best effort; a failure is
  // ignored.
  Fd dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd >= 0) ::fsync(dir.fd);
  return {};
}

}  // namespace

// Relative or unset variables are passed over. With only HOME=/home/u the result is
// /home/u/.config/zarodownload/seal.key; with neither usable it is an empty path, which
// load_seal_key reports as an error.
std::filesystem::path default_seal_key_path() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::filesystem::path(config) / "zarodownload" / "seal.key";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::filesystem::path(home) / ".config" / "zarodownload" / "seal.key";
  return {};
}

std::expected<SealKey, std::string> load_seal_key(const std::filesystem::path& file, bool create,
                                                  const std::optional<std::filesystem::path>& data_dir) {
  const auto problem = [&](std::string why) { return "the key file " + file.string() + " can't be used: " + why; };
  if (file.empty()) return std::unexpected("no home folder for the key file");
  // A key in the data folder would travel with every copy of that folder.
  if (data_dir && inside(file, *data_dir)) return std::unexpected(problem("it lies in the data folder"));
  auto key = read_key(file);
  // Only a missing file with `create` set goes on to make_key. A file that exists but can't be
  // used is reported and left alone, since texts sealed under it would be lost with it.
  if (key || !key.error().empty() || !create) {
    if (!key) return std::unexpected(key.error().empty() ? problem("it is missing") : problem(key.error()));
    return key;
  }
  if (auto made = make_key(file); !made) return std::unexpected(problem(made.error()));
  // Read back rather than taken from make_key, so processes that start together end up with the
  // one key on disk.
  key = read_key(file);
  if (!key) return std::unexpected(problem(key.error()));
  return key;
}

std::string base64_encode(std::span<const unsigned char> bytes) {
  // Four characters for each started group of three bytes: 32 bytes give 4 * (34 / 3) = 44. The
  // NUL that EVP_EncodeBlock adds falls on the string's own terminator.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out(text.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts padding as zero bytes: "QQ==" yields 3, and taking off the 2 pads
  // leaves the one real byte.
  std::size_t pad = 0;
  if (!text.empty() && text.back() == '=') pad = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  out.resize(static_cast<std::size_t>(n) - pad);
  // EVP_DecodeBlock skips blanks and ignores stray bits: only the text it would write itself counts.
  if (base64_encode({reinterpret_cast<const unsigned char*>(out.data()), out.size()}) != text) return std::nullopt;
  return out;
}

std::string seal_with(const SealKey& key, std::string_view secret, std::string_view aad) {
  // A 5-byte secret takes 1 + 12 + 5 + 16 = 34 bytes. Even an empty one gives a non-empty result,
  // so an empty return can stand for failure.
  std::vector<unsigned char> blob(1 + kNonceSize + secret.size() + kTagSize);
  blob[0] = kVersion;
  unsigned char* nonce = blob.data() + 1;
  unsigned char* body = nonce + kNonceSize;
  // GCM must not meet the same nonce twice under one key, so each call draws a new one; sealing a
  // secret twice gives different texts.
  if (RAND_bytes(nonce, kNonceSize) != 1) return {};
  Cipher c(EVP_CIPHER_CTX_new());
  int n = 0;
  // The order is fixed: associated data (null output) before the secret, and the tag only after
  // the final step. GCM adds no padding, so the tag starts right after secret.size() bytes.
  bool ok = c && EVP_EncryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
            EVP_EncryptUpdate(c.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(aad.data()),
                              static_cast<int>(aad.size())) == 1 &&
            EVP_EncryptUpdate(c.get(), body, &n, reinterpret_cast<const unsigned char*>(secret.data()),
                              static_cast<int>(secret.size())) == 1 &&
            EVP_EncryptFinal_ex(c.get(), body + n, &n) == 1 &&
            EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, body + secret.size()) == 1;
  if (!ok) return {};
  return std::string(kSealedPrefix) + base64_encode(blob);
}

std::optional<std::string> open_with(const SealKey& key, std::string_view text, std::string_view aad) {
  if (!text.starts_with(kSealedPrefix)) return std::nullopt;
  auto blob = base64_decode(text.substr(kSealedPrefix.size()));
  // The least size is 29 bytes, an empty secret. Checking it first keeps the index in bounds and
  // the subtraction for body_size from wrapping.
  if (!blob || blob->size() < 1 + kNonceSize + kTagSize || static_cast<unsigned char>((*blob)[0]) != kVersion) {
    return std::nullopt;
  }
  const auto* nonce = reinterpret_cast<const unsigned char*>(blob->data()) + 1;
  const auto* body = nonce + kNonceSize;
  const std::size_t body_size = blob->size() - 1 - kNonceSize - kTagSize;
  std::string out(body_size, '\0');
  auto* plain = reinterpret_cast<unsigned char*>(out.data());
  Cipher c(EVP_CIPHER_CTX_new());
  int n = 0;
  // Copied because EVP_CIPHER_CTX_ctrl takes a non-const pointer.
  std::array<unsigned char, kTagSize> tag{};
  std::memcpy(tag.data(), body + body_size, kTagSize);
  // EVP_DecryptFinal_ex compares the tag, so it must be set before. Until that succeeds `out`
  // holds unverified bytes and must not be returned.
  bool ok = c && EVP_DecryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
            EVP_DecryptUpdate(c.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(aad.data()),
                              static_cast<int>(aad.size())) == 1 &&
            EVP_DecryptUpdate(c.get(), plain, &n, body, static_cast<int>(body_size)) == 1 &&
            EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
            EVP_DecryptFinal_ex(c.get(), plain + n, &n) == 1;
  if (!ok || !utf8::valid(out)) return std::nullopt;
  return out;
}

}  // namespace secrets::detail
