#pragma once
// Logging of a whole process into the data folder's `logs` folder: "<name>.log" and up to three
// older files "<name>.1.log" (newest) to "<name>.3.log", each at most 2 MiB. The windowed program
// and the windowless mode write under "vorq", the crash monitor under "monitor".

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace crash {

inline constexpr std::size_t kLogRotateBytes = 2'097'152;
inline constexpr std::size_t kLogKeptFiles = 3;

// Turns logging on for this process: the filter from VORQ_LOG (the default filter when unset or
// unreadable) and the rotating files. True when the files are open; false when they cannot be, or
// when logging was already set up by an earlier call. Call once, early.
bool init_logging(const std::filesystem::path& data_folder, std::string_view name);

[[nodiscard]] std::filesystem::path log_file_path(const std::filesystem::path& logs_folder,
                                                  std::string_view name);
[[nodiscard]] std::filesystem::path numbered_log_path(const std::filesystem::path& logs_folder,
                                                      std::string_view name, unsigned number);

// The last `count` lines of the windowed program's log ("vorq"), oldest first: the current file,
// and the newest older file when the current one holds fewer lines. Unreadable files give none.
[[nodiscard]] std::vector<std::string> recent_log_lines(const std::filesystem::path& data_folder,
                                                        std::size_t count);

}  // namespace crash
