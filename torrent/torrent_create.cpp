/*
 * Builds a .torrent from a file or folder in one pass over the data. The path is first checked and
 * reduced to a name, then the files are listed, and each is read in turn through one shared
 * PieceHasher while its length and path are recorded. The hashes and the file list together form
 * the info dictionary, which is encoded once to get the info hash and again inside the full
 * metainfo. A failed step returns a CreateError with a message and, where the system gave one, its
 * cause.
 */
#include "torrent/torrent_create.h"

#include "core/debug_quoted.h"

#include <libtorrent/bencode.hpp>
#include <libtorrent/entry.hpp>
#include <libtorrent/hasher.hpp>

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace torrent {
namespace {

namespace fs = std::filesystem;

std::string quoted(const fs::path& path) {
  return debug_text::quoted(path.string(), debug_text::Escapes::quote_and_backslash);
}

std::string system_message() { return std::error_code(errno, std::generic_category()).message(); }

// Collects SHA-1 hashes of fixed-size pieces across file boundaries.
class PieceHasher {
 public:
  // Pieces ignore file boundaries: a 3 MiB file followed by a 1 MiB one gives two 2 MiB pieces,
  // the second made of 1 MiB from each. Files must therefore be added in the order in which they
  // are listed.
  void add(const char* data, std::size_t size) {
    while (size > 0) {
      const std::size_t take = std::min(size, kCreatePieceLength - filled_);
      hasher_.update(data, static_cast<int>(take));
      filled_ += take;
      data += take;
      size -= take;
      // Flushing as soon as a piece is full keeps filled_ below the piece length between calls, so
      // finish never hashes an empty piece.
      if (filled_ == kCreatePieceLength) flush();
    }
  }
  // Hashes the shorter last piece, if there is one, and moves the result out, so it is to be
  // called once, after all data.
  std::string finish() {
    if (filled_ > 0) flush();
    return std::move(pieces_);
  }

 private:
  void flush() {
    const auto digest = hasher_.final();
    pieces_.append(digest.data(), digest.size());
    // A hasher can't take more data after final() until it is reset.
    hasher_.reset();
    filled_ = 0;
  }
  lt::hasher hasher_;
  std::size_t filled_ = 0;
  std::string pieces_;
};

}  // namespace

std::expected<CreatedTorrent, CreateError> create_torrent(const fs::path& path) {
  std::error_code ec;
  // A missing path gives false without setting ec; ec means the lookup itself failed, and its text
  // is then passed on as the cause.
  const bool exists = fs::exists(path, ec);
  if (ec) return std::unexpected(CreateError{fmt::format("path {} doesn't exist", quoted(path)), {ec.message()}});
  if (!exists) return std::unexpected(CreateError{fmt::format("path {} doesn't exist", quoted(path)), {}});

  fs::path trimmed = path;
  // A trailing slash leaves the filename empty. The last condition excludes the root: "/" has an
  // empty relative path, so it isn't trimmed and is refused below for having no name.
  if (!trimmed.has_filename() && trimmed.has_parent_path() && trimmed.relative_path() != trimmed.relative_path().root_path()) {
    trimmed = trimmed.parent_path();  // "folder/" names the folder
  }
  const std::string name = trimmed.filename().string();
  if (name.empty() || name == "." || name == "..") {
    return std::unexpected(CreateError{fmt::format("cannot determine basename of {}", quoted(path)), {}});
  }

  std::vector<fs::path> files;
  fs::path base;
  const bool folder = fs::is_directory(path, ec);
  if (folder) {
    base = path;
    fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      std::error_code entry_ec;
      // symlink_status looks at the entry itself, so a link to a regular file is left out, as are
      // folders and devices.
      if (it->symlink_status(entry_ec).type() == fs::file_type::regular) files.push_back(it->path());
    }
  } else {
    // Links are resolved to find the data, but the torrent's name was already taken from the path
    // as given.
    const fs::path full = fs::canonical(path, ec);
    if (ec) return std::unexpected(CreateError{ec.message(), {}});
    if (!full.has_parent_path() || full.parent_path() == full) {
      return std::unexpected(CreateError{"single file has no parent", {}});
    }
    base = full.parent_path();
    files.push_back(full);
  }

  PieceHasher pieces;
  lt::entry::list_type file_list;
  std::int64_t single_length = 0;
  std::int64_t total_length = 0;
  std::vector<char> buffer(1 << 20);
  for (const auto& file_path : files) {
    // The unique_ptr closes the file on each path out of the loop body, early returns included.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(file_path.c_str(), "rb"), &std::fclose);
    if (!file) return std::unexpected(CreateError{fmt::format("error opening {}", quoted(file_path)), {system_message()}});
    std::int64_t length = 0;
    for (;;) {
      const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
      pieces.add(buffer.data(), got);
      length += static_cast<std::int64_t>(got);
      // A short read means end of file or an error, and ferror tells which. A file of exactly 1
      // MiB takes a second read that returns 0.
      if (got < buffer.size()) {
        if (std::ferror(file.get())) {
          return std::unexpected(CreateError{fmt::format("error reading {}", quoted(file_path)), {system_message()}});
        }
        break;
      }
    }
    const fs::path relative = file_path.lexically_relative(base);
    if (relative.empty() || *relative.begin() == "..") {
      return std::unexpected(CreateError{"internal error, can't strip prefix", {}});
    }
    // Overwritten on each turn, but used for a single file alone, where the loop runs once.
    single_length = length;
    total_length += length;
    lt::entry::list_type components;
    // The path is stored as a list of components: sub/a.txt becomes "sub", "a.txt".
    for (const auto& part : relative) components.emplace_back(part.string());
    lt::entry::dictionary_type entry;
    entry["length"] = length;
    entry["path"] = std::move(components);
    file_list.emplace_back(std::move(entry));
  }

  // No program opens a torrent of nothing (no files, or only empty ones): refused rather than
  // written as if it could be shared.
  if (total_length == 0) {
    return std::unexpected(CreateError{
        fmt::format("{} holds no data to share: a torrent needs a file that isn't empty", quoted(path)), {}});
  }

  lt::entry info(lt::entry::dictionary_t);
  info["name"] = name;
  info["piece length"] = static_cast<std::int64_t>(kCreatePieceLength);
  info["pieces"] = pieces.finish();
  // The two forms exclude each other: a folder has files, a single file has length.
  if (folder) {
    info["files"] = std::move(file_list);
  } else {
    info["length"] = single_length;
  }

  std::string info_bytes;
  lt::bencode(std::back_inserter(info_bytes), info);
  // The info hash is the SHA-1 of the encoded info dictionary. The same entry is then moved into
  // the metainfo and encodes to the same bytes there, so info must not change after this.
  const auto digest = lt::hasher(info_bytes.data(), static_cast<int>(info_bytes.size())).final();
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hash;
  for (const char byte : digest) {
    // High half first: byte 0x0A gives "0a". The cast keeps bytes above 0x7F from being shifted as
    // negative numbers.
    hash += kHex[(static_cast<unsigned char>(byte) >> 4) & 0xF];
    hash += kHex[static_cast<unsigned char>(byte) & 0xF];
  }

  lt::entry metainfo(lt::entry::dictionary_t);
  metainfo["encoding"] = "utf-8";
  metainfo["info"] = std::move(info);
  std::string bytes;
  lt::bencode(std::back_inserter(bytes), metainfo);
  return CreatedTorrent{std::move(bytes), std::move(hash)};
}

}  // namespace torrent
