/*
 * Sets up a process's rotating log files and reads the latest lines back. init_logging takes
 * effect once in a process, guarded by an atomic flag; recent_log_lines only reads files, so it
 * does not depend on that flag. Both build the current file's path with log_file_path, which keeps
 * writer and reader on the same name.
 */
#include "crash/log_setup.h"

#include "core/log.h"
#include "core/utf8.h"
#include "ipc/data_folder.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace crash {

namespace {

std::atomic<bool> g_logging_set_up{false};

// Lines of a log file: split at line feeds, a carriage return before one dropped, no empty piece
// after a final line feed. Invalid UTF-8 becomes U+FFFD.
std::vector<std::string> read_lines(const std::filesystem::path& file, bool& readable) {
  std::ifstream in(file, std::ios::binary);
  readable = static_cast<bool>(in);
  if (!readable) return {};
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string text = utf8::lossy(bytes);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Only before a line feed: "a\r\nb\r" gives "a" and "b\r".
    if (end < text.size() && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::filesystem::path log_file_path(const std::filesystem::path& logs_folder,
                                    std::string_view name) {
  return logs_folder / (std::string(name) + ".log");
}

std::filesystem::path numbered_log_path(const std::filesystem::path& logs_folder,
                                        std::string_view name, unsigned number) {
  return logs_folder / (std::string(name) + "." + std::to_string(number) + ".log");
}

bool init_logging(const std::filesystem::path& data_folder, std::string_view name) {
  // The exchange lets one caller through even when several race. The flag stays set when a later
  // step fails, so a second call does not try again.
  if (g_logging_set_up.exchange(true)) return false;
  const auto logs = data_folder / "logs";
  if (!ipc::create_private_folder(logs)) return false;
  if (!logging::add_rotating_file_sink(log_file_path(logs, name), kLogRotateBytes, kLogKeptFiles))
    return false;
  logging::init_from_env();
  return true;
}

std::vector<std::string> recent_log_lines(const std::filesystem::path& data_folder,
                                          std::size_t count) {
  const auto logs = data_folder / "logs";
  std::vector<std::string> gathered;
  // Newest file first, so the older one is opened only when lines are still lacking.
  for (const auto& file : {log_file_path(logs, "vorq"), numbered_log_path(logs, "vorq", 1)}) {
    bool readable = false;
    auto lines = read_lines(file, readable);
    if (!readable) continue;
    // The older file's lines go in front to keep the oldest first.
    lines.insert(lines.end(), std::make_move_iterator(gathered.begin()),
                 std::make_move_iterator(gathered.end()));
    gathered = std::move(lines);
    if (gathered.size() >= count) break;
  }
  // With count 100, 30 current lines and 500 older ones make 530, of which the first 430 go.
  if (gathered.size() > count)
    gathered.erase(gathered.begin(), gathered.end() - static_cast<std::ptrdiff_t>(count));
  return gathered;
}

}  // namespace crash
