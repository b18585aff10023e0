#pragma once
// The list file (downloads.json) a test writes before it starts the program: the settings of a
// start that asks no questions (the language asked, no start dialog) with the test's own over them,
// and downloads as the program stores them.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace fixture {

// A download as the list file stores it; what a test does not name is that of a stopped download
// added on 18 December. `dest` is the file's whole path; its name is the file name.
struct StoredDownload {
  std::uint64_t id = 1;
  std::string url;
  std::filesystem::path dest;
  std::optional<std::int64_t> size{};
  std::int64_t downloaded = 0;
  std::string status = "Stopped";
  std::string category = "General";
};
[[nodiscard]] nlohmann::json stored_download(const StoredDownload& download);

// The list file's whole text: version 3, `items`, the next free id after theirs, and `settings`
// over {"language_asked": true, "show_start_dialog": false}.
[[nodiscard]] nlohmann::json list_file(const nlohmann::json& settings = nlohmann::json::object(),
                                       const nlohmann::json& items = nlohmann::json::array());

}  // namespace fixture
