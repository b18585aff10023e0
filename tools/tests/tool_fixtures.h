#pragma once
// What the tools tests share: fake tools as small shell scripts, archives made in the test, and
// a signing key made by gpg in a throw-away home.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tools_fixture {

// An executable "#!/bin/sh" script with `body` at `path`.
void write_script(const std::filesystem::path& path, const std::string& body);

struct ArchiveEntry {
  std::string name;
  std::string content;
  int mode = 0644;
  bool folder = false;
  std::string link{};  // not empty: a link to this target
};
// "zip" or "tar.xz".
[[nodiscard]] std::string make_archive(const std::string& format, const std::vector<ArchiveEntry>& entries);

// A fresh gpg home with one Ed25519 signing key.
class Signer {
 public:
  explicit Signer(const std::string& name);
  ~Signer();
  Signer(const Signer&) = delete;
  Signer& operator=(const Signer&) = delete;
  [[nodiscard]] const std::string& public_key() const { return public_key_; }  // armoured
  [[nodiscard]] std::string sign(const std::string& data, bool armour = false) const;

 private:
  std::filesystem::path home_;
  std::string public_key_;
};

[[nodiscard]] std::string sha256_hex(const std::string& data);

}  // namespace tools_fixture
