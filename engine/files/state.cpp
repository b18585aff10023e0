/*
 * Turns a resume record into the JSON text of its state file, puts that text on disk, and judges
 * what of a server's answer can later prove the remote file unchanged. A save goes through
 * flush_and_write, which syncs the part file before write_fields lets serialize build the text and
 * the safe-save routine replace the old file. That order matters, because a cursor saved ahead of
 * its bytes would make a resume skip data that a power cut lost. Renaming of older file names is
 * separate and has to happen before a record is looked up under the current ones.
 */
#include "engine/files/state.h"

#include "core/utf8.h"
#include "engine/download_error.h"
#include "engine/http/http_date.h"
#include "engine/files/internal/unicode.h"
#include "ipc/safe_save.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace state {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

Json optional_text(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

// Two digits a byte, high half first: 0xAF gives 10 and 15, so "af". The loader's read_hex turns
// the text back into the same bytes.
std::string lower_hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// The link itself is looked at, not its goal, so a dangling link still counts as an entry and
// blocks a rename onto its name. A failed look-up counts as no entry.
bool has_entry(const fs::path& path) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  return !ec && st.type() != fs::file_type::not_found && st.type() != fs::file_type::none;
}

// A rename that never replaces a file that appeared since it was looked for.
bool rename_no_replace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Just these two errors mean that the flag is not supported; others, such as a name already
  // taken, must end here, or the plain rename below would replace that file.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // The file system can't refuse replacement itself: the existence checks before must do.
  return ::rename(from.c_str(), to.c_str()) == 0;
}

fs::path with_suffix(const fs::path& path, std::string_view suffix) { return fs::path(path.native() + std::string(suffix)); }

}  // namespace

fs::path state_file_path(const fs::path& target) { return with_suffix(target, kStateSuffix); }

fs::path part_file_path(const fs::path& target) { return with_suffix(target, kPartSuffix); }

std::optional<std::string> serialize(const ResumeState& record) {
  // Checked before the text is built, since the replacing error handler at the end would otherwise
  // store a path that names a different file.
  if (!utf8::valid(record.dest.native())) return std::nullopt;
  Json j;
  j["version"] = record.version;
  j["url"] = record.url.href();
  j["final_url"] = record.final_url.href();
  j["dest"] = record.dest.native();
  j["size"] = record.size;
  Json validators;
  validators["etag"] = optional_text(record.validators.etag);
  validators["etag_host"] = optional_text(record.validators.etag_host);
  validators["last_modified"] = optional_text(record.validators.last_modified);
  j["validators"] = std::move(validators);
  // The array keeps the order of the record's segments, and the loader pushes them back in that
  // same order.
  Json segments = Json::array();
  for (const SavedSegment& s : record.segments) {
    Json seg;
    seg["start"] = s.start;
    seg["cursor"] = s.cursor;
    seg["end"] = s.end;
    segments.push_back(std::move(seg));
  }
  j["segments"] = std::move(segments);
  j["content_type"] = optional_text(record.content_type);
  if (record.checksum) {
    Json checksum;
    checksum["algo"] = std::string(verify::record_name(record.checksum->algo));
    checksum["value"] = lower_hex(record.checksum->value);
    j["checksum"] = std::move(checksum);
  } else {
    j["checksum"] = nullptr;
  }
  // The two flags are written only when true; the loader treats them as optional and the record
  // starts them as false, so a missing key reads back correctly.
  if (record.asked_as_vorq) j["asked_as_vorq"] = true;
  if (record.final_get) j["final_get"] = true;
  // Texts read from JSON or headers are valid UTF-8; replace rather than throw if one is not.
  return j.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::expected<void, IoError> write_fields(const ResumeState& record, const fs::path& state_path) {
  auto text = serialize(record);
  if (!text) {
    return std::unexpected(
        IoError{std::make_error_code(std::errc::illegal_byte_sequence), "path contains invalid UTF-8 characters"});
  }
  // The safe-save routine creates the file with mode 0600.
  return ipc::write_file_safely(state_path, *text);
}

std::expected<void, IoError> flush_and_write(ResumeState& record, int part_fd, std::vector<SavedSegment> segments,
                                             const fs::path& state_path) {
  if (::fdatasync(part_fd) != 0) {
    // errno is copied at once, before the calls that build the message can change it.
    const std::error_code ec(errno, std::system_category());
    IoError error = disk::io_error_from_code(ec);
    error.message = "cannot flush the part file: " + error.message;
    return std::unexpected(std::move(error));
  }
  // Reached only after a good flush, so a failed one leaves the record with its former segments.
  // If the write then fails, the record in memory already holds the new ones while the disk keeps
  // the old file.
  record.segments = std::move(segments);
  return write_fields(record, state_path);
}

bool adopt_legacy_files(const fs::path& target) {
  const fs::path old_state = with_suffix(target, kLegacyStateSuffix);
  const fs::path old_part = with_suffix(target, kLegacyPartSuffix);
  if (!has_entry(old_state)) return false;
  // Either current name being taken stops the move before anything is renamed, so files of a newer
  // download are not mixed with old ones.
  if (has_entry(state_file_path(target)) || has_entry(part_file_path(target))) return false;
  // The part file goes first, so the state file gets its current name only once its data is in
  // place. A missing old part file is no obstacle: the state file then moves alone.
  if (has_entry(old_part) && !rename_no_replace(old_part, part_file_path(target))) return false;
  if (!rename_no_replace(old_state, state_file_path(target))) return false;
  // Older versions left the file readable by others; it may hold a password inside an address.
  ::chmod(state_file_path(target).c_str(), 0600);
  return true;
}

std::uint64_t downloaded_bytes(const ResumeState& record) {
  std::uint64_t total = 0;
  for (const SavedSegment& s : record.segments) {
    const std::uint64_t done = s.cursor > s.start ? s.cursor - s.start : 0;
    // The room left is compared before adding, because an unsigned sum would wrap to a small
    // number. Segments 0/100/500 and 500/700/1000 (start, cursor, end) give 100 + 200 = 300.
    total = done > UINT64_MAX - total ? UINT64_MAX : total + done;
  }
  return total;
}

bool is_strong_etag(std::string_view text) {
  // The length test keeps a lone quote from serving as both ends; an empty tag of two quotes
  // passes. A weak tag fails because it begins with W.
  return text.size() >= 2 && text.front() == '"' && text.back() == '"' &&
         text.substr(1, text.size() - 2).find('"') == std::string_view::npos;
}

Validators validators_from_answer(std::optional<std::string_view> etag, std::optional<std::string_view> last_modified,
                                  std::optional<std::string_view> date, std::optional<std::string_view> host) {
  Validators out;
  if (etag) {
    const std::string_view trimmed = unicode::trim(*etag);
    // An answer with a weak tag may serve another variant of the file: keep nothing from it.
    if (!is_strong_etag(trimmed)) return {};
    out.etag = std::string(trimmed);
    if (host) out.etag_host = std::string(*host);
  }
  if (last_modified && date) {
    const auto modified = http_date::parse(*last_modified);
    // Both dates must parse. Modified at 10:00:00 and answered at 10:00:00 is dropped; answered at
    // 10:00:01 it is kept, as the text the server sent.
    const auto now = http_date::parse(*date);
    // A file modified in the same second as the answer may still change within that second.
    if (modified && now && *now - *modified >= std::chrono::seconds(1)) out.last_modified = std::string(*last_modified);
  }
  return out;
}

}  // namespace state
