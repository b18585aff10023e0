#include "ui/theme/theme_start_guard.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "core/log.h"
#include "ipc/data_folder.h"
#include "ui/theme/classic_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/theme_file_bytes.h"
#include "ui/theme/theme_selection.h"

namespace theme {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> marker(std::string_view word) {
  auto dir = ipc::data_dir();
  if (!dir || dir->empty()) return std::nullopt;
  return *dir / std::string(word);
}

std::optional<std::string> marker_text(const fs::path& path) {
  auto bytes = themefile::read_theme_file(path);
  return bytes ? std::optional(std::move(*bytes)) : std::nullopt;
}

void write_marker(const fs::path& path, std::string_view name) {
  std::error_code ec;
  fs::path temp = path;
  temp += ".new";
  if (FILE* f = std::fopen(temp.c_str(), "wb")) {
    const bool written = std::fwrite(name.data(), 1, name.size(), f) == name.size();
    if (std::fclose(f) == 0 && written) fs::rename(temp, path, ec);
  }
}

}  // namespace

std::vector<std::string> select_start_theme(std::string_view name) {
  const auto reading = marker("theme-reading"), failed = marker("theme-failed");
  if (!reading || !failed) return select_theme(name);
  std::error_code ec;
  // The last start ended while it read its theme.
  if (auto left = marker_text(*reading)) {
    write_marker(*failed, *left);
    fs::remove(*reading, ec);
  }
  if (marker_text(*failed) == std::string(name)) {
    const std::string text = "the last start ended while it read this theme; the classic look until it is chosen again";
    logging::get("zarodownload::theme").warn("theme {}: {}", name, text);
    install_theme(classic_theme());
    return {text};
  }
  write_marker(*reading, name);
  auto messages = select_theme(name);
  fs::remove(*reading, ec);
  return messages;
}

void forget_failed_theme() {
  std::error_code ec;
  if (const auto failed = marker("theme-failed")) fs::remove(*failed, ec);
}

}  // namespace theme
