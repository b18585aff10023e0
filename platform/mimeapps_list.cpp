#include "platform/mimeapps_list.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "ipc/data_folder.h"
#include "ipc/safe_save.h"
#include "platform/internal/registration_log.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string_view trimmed(std::string_view text) {
  const auto start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// The key line without `id` in its list; none when nothing else is left; the line as it was when
// it does not name `id`.
std::optional<std::string> without_id(const std::string& line, std::string_view id, bool& found) {
  const auto equals = line.find('=');
  const std::string_view value(std::string_view(line).substr(equals + 1));
  std::string kept;
  std::size_t count = 0;
  for (std::size_t at = 0; at <= value.size();) {
    auto end = value.find(';', at);
    if (end == std::string_view::npos) end = value.size();
    const std::string_view item = trimmed(value.substr(at, end - at));
    if (item == id) {
      found = true;
    } else if (!item.empty()) {
      kept += std::string(item) + ";";
      ++count;
    }
    at = end + 1;
  }
  if (!found) return line;
  if (count == 0) return std::nullopt;
  // The list keeps its final ";" only when it had one.
  if (!value.ends_with(';')) kept.pop_back();
  return line.substr(0, equals + 1) + kept;
}

}  // namespace

std::vector<fs::path> user_mimeapps_lists() {
  std::vector<fs::path> out;
  if (auto config = ipc::user_config_home()) out.push_back(*config / "mimeapps.list");
  if (auto data = ipc::user_data_home()) out.push_back(*data / "applications" / "mimeapps.list");
  return out;
}

void forget_desktop_id(const fs::path& mimeapps, std::string_view desktop_id) {
  std::error_code ec;
  if (!fs::is_regular_file(mimeapps, ec)) return;
  std::ifstream in(mimeapps, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) return;

  // Line by line rather than through a key-file reader: a reader writes the file back in its own
  // layout, and the user's other lines must stay exactly as they were.
  std::vector<std::string> lines;
  // Index of the current group's header, and whether we emptied it.
  std::optional<std::size_t> header;
  std::vector<std::size_t> emptied;
  bool group_had_ours = false, group_keeps_keys = false;
  const auto close_group = [&] {
    if (header && group_had_ours && !group_keeps_keys) emptied.push_back(*header);
  };
  for (std::size_t at = 0; at < text.size();) {
    auto end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    const std::string_view t = trimmed(line);
    if (t.starts_with('[')) {
      close_group();
      header = lines.size();
      group_had_ours = group_keeps_keys = false;
      lines.push_back(std::move(line));
      continue;
    }
    if (t.empty() || t.starts_with('#') || line.find('=') == std::string::npos) {
      lines.push_back(std::move(line));
      continue;
    }
    bool ours = false;
    auto kept = without_id(line, desktop_id, ours);
    group_had_ours = group_had_ours || ours;
    if (!kept) continue;
    group_keeps_keys = true;
    lines.push_back(std::move(*kept));
  }
  close_group();

  std::string out;
  bool anything = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (std::find(emptied.begin(), emptied.end(), i) != emptied.end()) {
      // The emptied group's header goes with the blank lines that set it apart.
      while (!out.empty() && out.ends_with("\n\n")) out.pop_back();
      if (out == "\n") out.clear();
      continue;
    }
    out += lines[i] + "\n";
    anything = anything || !trimmed(lines[i]).empty();
  }
  if (!text.ends_with('\n') && !out.empty()) out.pop_back();
  if (out == text) return;
  if (!anything) {
    fs::remove(mimeapps, ec);
    return;
  }
  if (auto saved = ipc::save_file(mimeapps, out); !saved) internal::registration_log().warn("{}", saved.error().message);
}

}  // namespace platform
