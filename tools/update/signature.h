#pragma once
// Whether a checksum list carries a valid detached OpenPGP signature by one pinned key. The check
// is the system's own gpgv against a keyring that holds only that key, run in a private scratch
// folder; no other key, keyring or configuration is consulted.

#include <string>
#include <string_view>

namespace tools_update {

// The check against one ASCII-armoured public key block. An empty key never verifies.
[[nodiscard]] bool verify_with_key(std::string_view armoured_key, std::string_view data, std::string_view signature);

// One pinned key's check: (list bytes, signature bytes) → signed by the key. Without a key it
// verifies nothing, and says so before anything is fetched.
class Verifier {
 public:
  Verifier() = default;
  explicit Verifier(std::string armoured_key) : key_(std::move(armoured_key)) {}
  [[nodiscard]] bool has_key() const { return !key_.empty(); }
  [[nodiscard]] bool operator()(std::string_view data, std::string_view signature) const {
    return verify_with_key(key_, data, signature);
  }

 private:
  std::string key_;
};
[[nodiscard]] Verifier verifier_for_key(std::string armoured_key);
// The keys built in (tools/keys/).
[[nodiscard]] Verifier ytdlp_verifier();
[[nodiscard]] Verifier gallery_dl_verifier();
// The program's own release key: its updates' checksum lists.
[[nodiscard]] Verifier release_verifier();

// The keys built into the program (tools/keys/); a key not supplied at build time verifies nothing.
[[nodiscard]] bool verify_with_ytdlp_key(std::string_view data, std::string_view signature);
[[nodiscard]] bool verify_with_gallery_dl_key(std::string_view data, std::string_view signature);
[[nodiscard]] bool verify_with_release_key(std::string_view data, std::string_view signature);

}  // namespace tools_update
