/*
 * Keeps the marker file that tells which browsers' extensions have talked to the host.
 * mark_extension_seen finds the data folder, and mark_extension_seen_in reads the old entries,
 * changes one and writes the whole list back.
 */
#include "nmhost/extension_seen.h"

#include "core/bounded_file.h"
#include "core/utf8.h"
#include "ipc/safe_save.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

namespace nmhost {
namespace {

// A line per browser: far below this.
constexpr std::size_t kMaxSeenFile = 64 * 1024;

std::optional<std::string> read_text(const std::filesystem::path& file) {
  auto text = files::read_bounded_file(file, kMaxSeenFile, "the list of extensions seen");
  if (!text || !utf8::valid(*text)) return std::nullopt;
  return std::move(*text);
}

}  // namespace

std::string format_seen_lines(const ipc::ExtensionSeen& entries) {
  std::string out;
  for (const auto& [browser, version] : entries) out += browser + "\t" + version + "\n";
  return out;
}

void mark_extension_seen_in(const std::filesystem::path& folder, std::string_view browser, std::string_view version) {
  const auto file = folder / "extension-seen";
  ipc::ExtensionSeen entries;
  if (const auto text = read_text(file)) {
    // Reached only when the file could be read. Without one, even an unnamed browser gets a line,
    // so the file comes into being.
    if (browser.empty()) return;
    entries = ipc::parse_extension_seen(*text);
    const bool known = std::any_of(entries.begin(), entries.end(),
                                   [&](const auto& e) { return e.first == browser && e.second == version; });
    if (known) return;
  }
  // The browser's old line goes before the new one is added at the end, which leaves one line per
  // browser: Opera 1.0, Chrome 1.1 and a new Opera 1.2 become Chrome 1.1, Opera 1.2.
  std::erase_if(entries, [&](const auto& e) { return e.first == browser; });
  entries.emplace_back(std::string(browser), std::string(version));
  if (!ipc::create_private_folder(folder)) return;
  (void)ipc::save_file(file, format_seen_lines(entries));
}

void mark_extension_seen(std::string_view browser, std::string_view version) {
  if (const auto folder = ipc::data_dir()) mark_extension_seen_in(*folder, browser, version);
}

}  // namespace nmhost
