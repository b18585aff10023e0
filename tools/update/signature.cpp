/*
 * Checks a detached signature with the system's gpg and gpgv inside a fresh scratch folder.
 * verify_with_key writes the key, data and signature there, has gpg turn the armoured key into the
 * binary key.gpg, and then has gpgv check the signature against that keyring, so the two runs
 * can't be swapped. A failed setup step gives the same false as a bad signature. The other
 * functions tie a key to this check, as a Verifier or as a direct call.
 */
#include "tools/update/signature.h"

#include "tools/internal/pinned_keys.h"
#include "tools/internal/private_folder.h"
#include "tools/process/tool_process.h"

#include <sys/stat.h>

namespace tools_update {
namespace {

constexpr const char* kGpg = "/usr/bin/gpg";
constexpr const char* kGpgv = "/usr/bin/gpgv";
constexpr auto kCheckLimit = std::chrono::seconds(30);

}  // namespace

bool verify_with_key(std::string_view armoured_key, std::string_view data, std::string_view signature) {
  // Refused before a folder is made or a program started; empty data still goes on to the check.
  if (armoured_key.empty() || signature.empty()) return false;
  auto scratch = tools_temp::ScratchFolder::create("verify");
  if (!scratch) return false;
  const auto& dir = scratch->path();
  const auto home = dir / "home";
  // The fresh home keeps the user's own keyrings and settings out; gpg warns about a home that
  // others can access, hence 0700.
  if (::mkdir(home.c_str(), 0700) != 0) return false;
  if (!tools_temp::write_new_file(dir / "key.asc", armoured_key)) return false;
  if (!tools_temp::write_new_file(dir / "list", data)) return false;
  if (!tools_temp::write_new_file(dir / "list.sig", signature)) return false;

  // The keyring gpgv reads is the binary form of the pinned key block, and nothing else.
  proc::Command dearmor;
  dearmor.program = kGpg;
  dearmor.args = {"--batch", "--no-options", "--homedir", home.string(), "--dearmor", "--output",
                  (dir / "key.gpg").string(), (dir / "key.asc").string()};
  dearmor.remove_env("GNUPGHOME");
  if (!proc::run_captured(dearmor, "gpg", kCheckLimit)) return false;

  proc::Command check;
  check.program = kGpgv;
  // SHA-1 signatures count as weak and are rejected. After "--" the signature file must come
  // before the signed data.
  check.args = {"--homedir", home.string(), "--weak-digest", "SHA1", "--keyring", (dir / "key.gpg").string(),
                "--", (dir / "list.sig").string(), (dir / "list").string()};
  check.remove_env("GNUPGHOME");
  return proc::run_captured(check, "gpgv", kCheckLimit).has_value();
}

Verifier verifier_for_key(std::string armoured_key) { return Verifier(std::move(armoured_key)); }
Verifier ytdlp_verifier() { return Verifier(std::string(pinned_keys::kYtDlp)); }
Verifier gallery_dl_verifier() { return Verifier(std::string(pinned_keys::kGalleryDl)); }
Verifier release_verifier() { return Verifier(std::string(pinned_keys::kRelease)); }

bool verify_with_ytdlp_key(std::string_view data, std::string_view signature) {
  return verify_with_key(pinned_keys::kYtDlp, data, signature);
}
bool verify_with_gallery_dl_key(std::string_view data, std::string_view signature) {
  return verify_with_key(pinned_keys::kGalleryDl, data, signature);
}
bool verify_with_release_key(std::string_view data, std::string_view signature) {
  return verify_with_key(pinned_keys::kRelease, data, signature);
}

}  // namespace tools_update
