#include "ipc/data_folder.h"

#include "ipc/internal/os_error.h"
#include "ipc/internal/read_file.h"
#include "ipc/internal/text.h"
#include "core/utf8.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ipc {
namespace {

constexpr const char* kDataDirVariable = "VORQ_DATA_DIR";
constexpr const char* kFolderName = "zarodownload";
constexpr const char* kLegacyFolderName = "velunt";
constexpr const char* kExtensionSeen = "extension-seen";

std::mutex g_fixed_mutex;
std::optional<fs::path> g_fixed;  // guarded by g_fixed_mutex

std::optional<fs::path> absolute_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  fs::path p(value);
  if (!p.is_absolute()) return std::nullopt;
  return p;
}

std::optional<fs::path> running_program() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  return exe;
}

std::optional<std::string> read_whole(const fs::path& p) {
  auto text = internal::read_file(p);
  if (!text) return std::nullopt;
  return std::move(*text);
}

}  // namespace

void set_data_dir(fs::path folder) {
  std::lock_guard lock(g_fixed_mutex);
  if (!g_fixed) g_fixed = std::move(folder);
}

std::optional<fs::path> data_dir() {
  {
    std::lock_guard lock(g_fixed_mutex);
    if (g_fixed) return g_fixed;
  }
  if (const char* value = std::getenv(kDataDirVariable)) return fs::path(value);
  if (auto portable = portable_data_dir()) return portable;
  const auto base = user_data_home();
  if (!base) return std::nullopt;
  const fs::path folder = *base / kFolderName;
  const fs::path legacy = *base / kLegacyFolderName;
  struct stat st {};
  std::error_code ec;
  if (::stat(folder.c_str(), &st) != 0 && fs::is_directory(legacy, ec)) {
    fs::rename(legacy, folder, ec);  // best effort; the new path is returned either way
  }
  return folder;
}

std::optional<fs::path> portable_data_dir() {
  const auto program = running_program();
  if (!program) return std::nullopt;
  return portable_data_dir_beside(*program);
}

std::optional<fs::path> portable_data_dir_beside(const fs::path& program) {
  if (!program.has_parent_path()) return std::nullopt;
  const fs::path folder = program.parent_path() / "data";
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return std::nullopt;
  const fs::path probe = folder / ".write-test";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::nullopt;
  ::close(fd);
  ::unlink(probe.c_str());
  return folder;
}

std::optional<fs::path> profile_dir() { return absolute_variable("HOME"); }

std::optional<fs::path> user_data_home() {
  if (auto xdg = absolute_variable("XDG_DATA_HOME")) return xdg;
  if (auto home = profile_dir()) return *home / ".local" / "share";
  return std::nullopt;
}

std::optional<fs::path> user_config_home() {
  if (auto xdg = absolute_variable("XDG_CONFIG_HOME")) return xdg;
  if (auto home = profile_dir()) return *home / ".config";
  return std::nullopt;
}

std::optional<fs::path> user_cache_home() {
  if (auto xdg = absolute_variable("XDG_CACHE_HOME")) return xdg;
  if (auto home = profile_dir()) return *home / ".cache";
  return std::nullopt;
}

std::optional<fs::path> parse_user_dirs_download(std::string_view text, const fs::path& home) {
  constexpr std::string_view kKey = "XDG_DOWNLOAD_DIR=";
  std::optional<fs::path> found;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = internal::trim_white_space(text.substr(0, lf));
    text = lf == std::string_view::npos ? std::string_view{} : text.substr(lf + 1);
    if (!line.starts_with(kKey)) continue;
    std::string_view value = line.substr(kKey.size());
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
      found.reset();
      continue;
    }
    value = value.substr(1, value.size() - 2);
    std::string unescaped;  // the file's writer escapes " \ $ ` with a backslash
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      unescaped += value[i];
    }
    if (unescaped.starts_with("$HOME")) {
      std::string_view rest = std::string_view(unescaped).substr(5);
      if (!rest.empty() && rest.front() != '/') {
        found.reset();
        continue;
      }
      while (rest.starts_with('/')) rest.remove_prefix(1);
      found = rest.empty() ? std::optional<fs::path>{} : std::optional<fs::path>{home / rest};
    } else if (unescaped.starts_with('/')) {
      found = fs::path(unescaped);
    } else {
      found.reset();
    }
  }
  if (found && found->lexically_normal() == home.lexically_normal()) return std::nullopt;
  return found;
}

std::optional<fs::path> downloads_dir() {
  const auto home = profile_dir();
  if (!home) return std::nullopt;
  if (auto text = read_whole(*user_config_home() / "user-dirs.dirs")) {
    if (auto folder = parse_user_dirs_download(*text, *home)) return folder;
  }
  return *home / "Downloads";
}

std::expected<void, IoError> create_private_folder(const fs::path& folder) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return {};
  fs::path built;
  for (const auto& part : folder) {
    built /= part;
    if (::mkdir(built.c_str(), 0700) == 0 || errno == EEXIST) continue;
    const std::error_code error = internal::last_os_error();
    return std::unexpected(IoError{error, "cannot create the folder " + built.string() + ": " +
                                              internal::os_error_text(error)});
  }
  if (!fs::is_directory(folder, ec)) {
    const std::error_code error = std::make_error_code(std::errc::not_a_directory);
    return std::unexpected(IoError{error, "cannot create the folder " + folder.string() + ": " +
                                              internal::os_error_text(error)});
  }
  return {};
}

std::expected<std::optional<unsigned>, IoError> keep_folder_private(const fs::path& folder) {
  auto failed = [&](std::string_view what) {
    const std::error_code error = internal::last_os_error();
    return std::unexpected(IoError{error, "cannot " + std::string(what) + " the folder " + folder.string() + ": " +
                                              internal::os_error_text(error)});
  };
  // One descriptor for the look and the change, so both concern the same folder.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failed("open");
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return failed("read");
  const unsigned mode = st.st_mode & 07777;
  if ((mode & (S_IWGRP | S_IWOTH)) == 0) return std::nullopt;
  if (st.st_uid != ::geteuid())
    return std::unexpected(IoError{std::make_error_code(std::errc::permission_denied),
                                   "other users can write into the folder " + folder.string() +
                                       ", which belongs to another user, so it can't be made private"});
  if (::fchmod(fd, 0700) != 0) return failed("make private");
  return mode;
}

ExtensionSeen parse_extension_seen(std::string_view text) {
  ExtensionSeen out;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text = lf == std::string_view::npos ? std::string_view{} : text.substr(lf + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (internal::trim_white_space(line).empty()) continue;
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) {
      out.emplace_back(std::string(line), std::string());
    } else {
      out.emplace_back(std::string(line.substr(0, tab)), std::string(line.substr(tab + 1)));
    }
  }
  return out;
}

ExtensionSeen read_extension_seen() {
  const auto folder = data_dir();
  if (!folder) return {};
  const auto text = read_whole(*folder / kExtensionSeen);
  if (!text || !utf8::valid(*text)) return {};
  return parse_extension_seen(*text);
}

bool extension_seen_exists() {
  const auto folder = data_dir();
  if (!folder) return false;
  struct stat st {};
  return ::stat((*folder / kExtensionSeen).c_str(), &st) == 0;
}

std::string browser_help_page(std::string_view anchor) { return "browser-help.md#" + std::string(anchor); }

}  // namespace ipc
