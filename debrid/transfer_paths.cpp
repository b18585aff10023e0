/*
 * Turns the names and paths a service gave into paths below the target folder, and words the
 * progress reports. relative_file_path works on plain text and may drop the transfer's own folder;
 * safe_relative_path then suits its result, since it splits at both kinds of slash and checks each
 * part. download_folder puts the transfer's name through the same checks.
 */
#include "debrid/transfer_paths.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>

#include "engine/files/naming.h"

namespace debrid_torrents {

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Decodes the character at `at`, which must be below the text's size, and sets `next` to the byte
// after it. Malformed UTF-8 decodes to a negative value and counts as not white.
bool white_at(std::string_view text, std::size_t at, std::size_t& next) {
  std::int32_t i = static_cast<std::int32_t>(at);
  UChar32 c = 0;
  U8_NEXT(text.data(), i, static_cast<std::int32_t>(text.size()), c);
  next = static_cast<std::size_t>(i);
  return c >= 0 && u_isUWhiteSpace(c);
}

// A name with nothing but one plain part: no root, drive, "." or "..".
bool plain_name(const std::string& name) {
  const std::filesystem::path p(name);
  if (p.has_root_path() || name == "." || name == "..") return false;
  return std::distance(p.begin(), p.end()) == 1;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  for (std::size_t next = 0; begin < text.size() && white_at(text, begin, next);) begin = next;
  // Scans forward and remembers the end of the last character that isn't white, as UTF-8 is
  // decoded from the front. "  a b " gives begin 2 and end 5, so "a b"; all-white text leaves end
  // at begin.
  std::size_t end = begin;
  for (std::size_t at = begin, next = 0; at < text.size(); at = next) {
    if (!white_at(text, at, next)) end = next;
  }
  return text.substr(begin, end - begin);
}

std::string relative_file_path(std::string_view path, std::string_view transfer_name, std::size_t files) {
  while (!path.empty() && is_separator(path.front())) path.remove_prefix(1);
  if (files >= 2) {
    const auto cut = std::ranges::find_if(path, is_separator);
    if (cut != path.end()) {
      const auto first = static_cast<std::size_t>(cut - path.begin());
      // With two files, "/Show/e1.mkv" in transfer "Show" becomes "e1.mkv". Only the first folder
      // is compared, ignoring white space at its ends.
      if (trim_white_space(path.substr(0, first)) == trim_white_space(transfer_name)) return std::string(path.substr(first + 1));
    }
  }
  return std::string(path);
}

std::filesystem::path safe_relative_path(std::string_view path) {
  std::filesystem::path out;
  while (!path.empty()) {
    const auto cut = std::ranges::find_if(path, is_separator);
    const auto length = static_cast<std::size_t>(cut - path.begin());
    const std::string_view component = trim_white_space(path.substr(0, length));
    // The last component has no separator after it, so length + 1 would pass the end without the
    // min.
    path.remove_prefix(std::min(length + 1, path.size()));
    if (component.empty() || component == ".") continue;
    if (component == "..") return {};
    const std::string safe = naming::sanitize_file_name(component);
    // Checked after sanitizing, because the sanitized name is what gets appended: a root in it
    // would make /= replace the path built so far.
    if (!plain_name(safe)) return {};
    out /= safe;
  }
  return out;
}

std::filesystem::path download_folder(const std::filesystem::path& target, std::string_view transfer_name,
                                      std::size_t files) {
  if (files == 1) return target;
  std::filesystem::path name = safe_relative_path(transfer_name);
  // A name such as "../x" comes back empty and lands here too. Without the fallback the files
  // would go straight into the target folder.
  if (name.empty()) name = "torrent";
  return target / name;
}

int percent_step(float fraction) {
  if (!(fraction > 0)) return 0;  // NaN too
  // The cap comes before the cast, which keeps even infinity within int. 0.47 gives 4.7, floored
  // to 4, so 40.
  return static_cast<int>(std::floor(std::min(fraction, 1.0f) * 10.0f)) * 10;
}

std::string progress_line(std::string_view service, const debrid::TransferProgress& progress) {
  std::string line = std::string(service) + " is downloading the torrent: " + progress.text;
  if (progress.fraction_known) line += ", " + std::to_string(percent_step(progress.fraction)) + "%";
  return line;
}

}  // namespace debrid_torrents
