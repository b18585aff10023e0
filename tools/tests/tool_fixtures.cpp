/*
 * Makes test inputs on the spot: executable scripts, archives built in memory, gpg signatures and
 * SHA-256 digests in hex. The archive and digest functions keep no state, while a Signer owns a
 * gpg home folder from its constructor, which makes and exports the key, to its destructor, which
 * deletes it. A gpg run that fails throws with the text of gpg's log.
 */
#include "tools/tests/tool_fixtures.h"

#include "testing/child_process.h"

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

#include <stdexcept>

namespace tools_fixture {
namespace fs = std::filesystem;

void write_script(const fs::path& path, const std::string& body) {
  fs::create_directories(path.parent_path());
  fixture::write_text_file(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// Any format name other than "zip" gives a tar.xz.
std::string make_archive(const std::string& format, const std::vector<ArchiveEntry>& entries) {
  archive* a = archive_write_new();
  if (format == "zip") {
    archive_write_set_format_zip(a);
  } else {
    archive_write_set_format_pax_restricted(a);
    archive_write_add_filter_xz(a);
  }
  // The finished archive must fit in these 16 MiB (16 << 20 = 16,777,216 bytes), as libarchive
  // doesn't grow a caller's buffer.
  std::vector<char> buffer(16 << 20);
  size_t used = 0;
  archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
  for (const auto& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    const bool data = !e.folder && e.link.empty();
    archive_entry_set_filetype(entry, e.folder ? AE_IFDIR : !e.link.empty() ? AE_IFLNK : AE_IFREG);
    // An entry's own mode counts for plain files only; folders and links get 0755.
    archive_entry_set_perm(entry, e.folder || !e.link.empty() ? 0755 : e.mode);
    // The size belongs to the header, so it is set before the header is written. Folders and links
    // declare 0 because no data follows.
    archive_entry_set_size(entry, data ? static_cast<la_int64_t>(e.content.size()) : 0);
    if (!e.link.empty()) archive_entry_set_symlink(entry, e.link.c_str());
    archive_write_header(a, entry);
    if (data) archive_write_data(a, e.content.data(), e.content.size());
    archive_entry_free(entry);
  }
  // Closing writes out what is still held back, such as a zip's central directory, so used is
  // final only after it.
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buffer.data(), used);
}

Signer::Signer(const std::string& name) : home_(fixture::make_temp_folder("gpg-home")) {
  fs::permissions(home_, fs::perms::owner_all);
  const auto log = home_ / "gpg.log";
  const std::vector<std::string> gen = {"/usr/bin/gpg", "--batch", "--homedir", home_.string(), "--passphrase", "",
                                        "--quick-gen-key", name + " <" + name + "@example.invalid>", "ed25519",
                                        "sign", "never"};
  if (fixture::run_child(gen, log, "") != 0) throw std::runtime_error(fixture::read_text_file(log));
  const auto key = home_ / "key.asc";
  // Export names no key and so takes all in this home, which holds just the one made above.
  const std::vector<std::string> exp = {"/usr/bin/gpg", "--batch", "--homedir", home_.string(), "--armor",
                                        "--output", key.string(), "--export"};
  if (fixture::run_child(exp, log, "") != 0) throw std::runtime_error(fixture::read_text_file(log));
  public_key_ = fixture::read_text_file(key);
}

Signer::~Signer() {
  // The error_code form is used because an exception leaving a destructor would end the program.
  std::error_code ec;
  fs::remove_all(home_, ec);
}

std::string Signer::sign(const std::string& data, bool armour) const {
  const auto in = home_ / "data";
  const auto out = home_ / "data.sig";
  // In batch mode gpg won't overwrite an existing output file, so a second signature would fail
  // without this.
  fs::remove(out);
  fixture::write_text_file(in, data);
  std::vector<std::string> args = {"/usr/bin/gpg", "--batch", "--homedir", home_.string(), "--output", out.string()};
  if (armour) args.push_back("--armor");
  args.insert(args.end(), {"--detach-sign", in.string()});
  if (fixture::run_child(args, home_ / "gpg.log", "") != 0) {
    throw std::runtime_error(fixture::read_text_file(home_ / "gpg.log"));
  }
  return fixture::read_text_file(out);
}

std::string sha256_hex(const std::string& data) {
  unsigned char digest[32];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : digest) {
    // The high four bits come first: 0xa7 gives 'a' (10), then '7', and 32 bytes make 64
    // lower-case digits.
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

}  // namespace tools_fixture
