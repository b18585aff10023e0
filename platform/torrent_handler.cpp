/*
 * Both public overloads end in associate or dissociate, which work on the path from launcher_file.
 * Switching on goes from the entry file to xdg-mime to the cache, because a default can only name
 * an entry that exists. Switching off clears the mimeapps lists first, then the entry, then what
 * is left of the cache and the folder. Failures are logged or passed over, and the caller hears of
 * none.
 */
#include "platform/torrent_handler.h"

#include <fstream>
#include <string>
#include <vector>

#include "ipc/data_folder.h"
#include "ipc/safe_save.h"
#include "platform/desktop_entry.h"
#include "platform/internal/registration_log.h"
#include "platform/mimeapps_list.h"
#include "platform/run_program.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kToolLimit = 20s;
constexpr std::string_view kMimeCache = "mimeinfo.cache";

void update_mime_cache(const fs::path& applications) {
  if (!run_and_wait({"update-desktop-database", "-q", applications.string()}, kToolLimit)) {
    internal::registration_log().debug("update-desktop-database {} did not succeed", applications.string());
  }
}

// A cache that lists no type (only its group line) says nothing a missing one would not.
bool cache_is_empty(const fs::path& cache) {
  // A cache that can't be opened yields no line and so counts as empty too.
  std::ifstream in(cache);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.front() != '[' && line.front() != '#') return false;
  }
  return true;
}

void remove_if_empty(const fs::path& folder) {
  std::error_code ec;
  if (fs::is_empty(folder, ec) && !ec) fs::remove(folder, ec);
}

void associate(const fs::path& entry, const fs::path& program) {
  std::error_code ec;
  fs::create_directories(entry.parent_path(), ec);
  if (auto saved = ipc::save_file(entry, launcher_entry(program)); !saved) {
    internal::registration_log().warn("{}", saved.error().message);
    // Stops before xdg-mime, which would otherwise make an entry the default that was not saved.
    return;
  }
  std::vector<std::string> argv = {"xdg-mime", "default", std::string(kDesktopId)};
  for (const auto type : kHandledTypes) argv.emplace_back(type);
  if (!run_and_wait(argv, kToolLimit)) internal::registration_log().warn("xdg-mime could not make {} the default", kDesktopId);
  update_mime_cache(entry.parent_path());
}

void dissociate(const fs::path& entry) {
  for (const auto& list : user_mimeapps_lists()) forget_desktop_id(list, kDesktopId);
  std::error_code ec;
  // False for a missing entry as well as for a failed removal, so the cache and folder are touched
  // only when this call took the entry away.
  if (!fs::remove(entry, ec)) return;
  const fs::path applications = entry.parent_path();
  const fs::path cache = applications / kMimeCache;
  // The tool would create a cache where there was none.
  if (fs::exists(cache, ec)) {
    update_mime_cache(applications);
    if (cache_is_empty(cache)) fs::remove(cache, ec);
  }
  remove_if_empty(applications);
}

}  // namespace

std::optional<fs::path> launcher_file() {
  auto data = ipc::user_data_home();
  if (!data) return std::nullopt;
  return *data / "applications" / kDesktopId;
}

void set_torrent_association(bool on, const fs::path& program) {
  const auto entry = launcher_file();
  if (!entry) return;
  if (on) {
    associate(*entry, program);
  } else {
    dissociate(*entry);
  }
}

void set_torrent_association(bool on) {
  // Off needs no program path, so it works even when front_program gives none.
  if (!on) {
    set_torrent_association(false, fs::path());
    return;
  }
  if (const auto program = front_program()) set_torrent_association(true, *program);
}

}  // namespace platform
