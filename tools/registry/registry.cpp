/*
 * Decides which copy of an external tool is used and keeps the JSON lists behind that choice. The
 * installed_* functions take a registered program from programs.json first, and otherwise the
 * newer of the copy named by current.json in the tool's folder and one found on the system, cached
 * in system.json. Programs enter the two lists only after probe_program has run them and read a
 * version from their output. Those changes are a load, edit and save under one shared lock file,
 * and lookups pass over records whose file is gone.
 */
#include "tools/registry/registry.h"

#include "core/ascii.h"
#include "core/json_value.h"
#include "ipc/data_folder.h"
#include "ipc/safe_save.h"
#include "tools/internal/file_lock.h"
#include "core/utf8.h"
#include "core/white_space.h"
#include "tools/process/tool_process.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tools {
namespace {

namespace fs = std::filesystem;
using tools_update::ToolUpdateError;

constexpr auto kProbeLimit = std::chrono::seconds(20);

std::optional<std::string> read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

bool is_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// Without both strings there is no record at all, never half of one. Other members are ignored,
// and of a repeated key the last one counts.
std::optional<Installed> installed_from(const json::Value& value) {
  if (value.kind() != json::Value::Kind::Object) return std::nullopt;
  const std::string* version = nullptr;
  const std::string* exe = nullptr;
  for (const auto& member : value.members()) {
    if (member.key == "version") version = member.value.as_string();
    if (member.key == "exe") exe = member.value.as_string();
  }
  if (!version || !exe) return std::nullopt;
  return Installed{*version, fs::path(*exe)};
}

// Hides a record whose file has been deleted since, which lets the lookups below go on to their
// next source.
std::optional<Installed> existing(std::optional<Installed> record) {
  if (record && is_file(record->exe)) return record;
  return std::nullopt;
}

// The UTF-8 text of a path; nothing when it is not valid Unicode.
std::optional<std::string> path_text(const fs::path& path) {
  std::string text = path.string();
  if (!utf8::valid(text)) return std::nullopt;
  return text;
}

nlohmann::ordered_json installed_json(const Installed& record, const std::string& exe) {
  nlohmann::ordered_json out;
  out["version"] = record.version;
  out["exe"] = exe;
  return out;
}

// Accepts 1 to 64 ASCII characters starting with a letter or digit, such as "2024.08.06" or
// "n7.1-2". Slashes, spaces and a leading dot are refused, so a version that also names a folder
// can't lead out of it.
bool acceptable_version(std::string_view v) {
  if (v.empty() || v.size() > 64) return false;
  const auto alnum = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!alnum(v.front())) return false;
  for (const char c : v) {
    if (!alnum(c) && c != '.' && c != '_' && c != '-' && c != '+' && c != '~') return false;
  }
  return true;
}

}  // namespace

std::optional<fs::path> tools_folder() {
  auto data = ipc::data_dir();
  if (!data) return std::nullopt;
  return *data / "tools";
}

// A missing, unreadable or malformed file gives the empty list. One bad entry empties all of it,
// while an absent tool just stays unset; keys that aren't tool names are ignored.
Programs load_list(const fs::path& file) {
  Programs out;
  auto text = read_whole(file);
  if (!text) return out;
  std::string_view body = *text;
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  auto parsed = json::parse(body);
  if (!parsed || parsed->kind() != json::Value::Kind::Object) return out;
  for (const auto kind : kToolKinds) {
    if (const auto* member = parsed->find(tool_name(kind))) {
      auto record = installed_from(*member);
      if (!record) return Programs{};
      out[kind] = std::move(record);
    }
  }
  return out;
}

Programs load_programs(const fs::path& tools) { return load_list(tools / "programs.json"); }

std::expected<std::string, ToolUpdateError> programs_text(const Programs& programs) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const auto kind : kToolKinds) {
    if (!programs[kind]) continue;
    auto exe = path_text(programs[kind]->exe);
    if (!exe) return std::unexpected(ToolUpdateError::bad_release("a program path is not valid Unicode"));
    out[std::string(tool_name(kind))] = installed_json(*programs[kind], *exe);
  }
  // dump throws on text that isn't UTF-8. The paths were checked above but the versions weren't,
  // so the exception becomes an ordinary error here.
  try {
    return out.dump(2);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(ToolUpdateError::bad_release(e.what()));
  }
}

std::expected<void, ToolUpdateError> save_list(const fs::path& file, const Programs& programs) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return std::unexpected(ToolUpdateError::disk(ec.message()));
  auto text = programs_text(programs);
  if (!text) return std::unexpected(text.error());
  // A fresh temporary name per save and one rename: the file is whole at every moment.
  if (auto saved = ipc::save_file(file, *text); !saved) {
    return std::unexpected(ToolUpdateError::disk(saved.error()));
  }
  return {};
}

std::expected<void, ToolUpdateError> save_programs(const fs::path& tools, const Programs& programs) {
  return save_list(tools / "programs.json", programs);
}

std::optional<Installed> read_current(const fs::path& tools, ToolKind kind) {
  return existing(tools_update::read_installed_file(tools / tool_name(kind) / "current.json"));
}

std::optional<Installed> registered_program(const fs::path& tools, ToolKind kind) {
  return existing(load_programs(tools)[kind]);
}

std::optional<fs::path> find_system_program(ToolKind kind, const std::optional<fs::path>& folder) {
  const auto runnable = [](const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
  };
  const std::string name(tool_name(kind));
  if (folder) {
    if (folder->empty() || !runnable(*folder / name)) return std::nullopt;
    return *folder / name;
  }
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (!rest.empty()) {
    // With PATH "bin::/usr/bin" the entries come out as "bin", "" and "/usr/bin"; the first two
    // are skipped and only the third is tried.
    const auto colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    // Only absolute folders: an empty or relative entry would mean wherever the program runs.
    if (entry.empty() || entry.front() != '/') continue;
    if (const fs::path file = fs::path(entry) / name; runnable(file)) return file;
  }
  return std::nullopt;
}

// Without `folder` a recorded program that still exists is returned at once, with no search.
// Otherwise a hit at the recorded path reuses the recorded version, and a new path is probed and
// written to system.json, so this lookup may run a program, take the lock and touch the disk.
std::optional<Installed> system_program(const fs::path& tools, ToolKind kind, const std::optional<fs::path>& folder) {
  auto recorded = existing(load_list(tools / "system.json")[kind]);
  if (recorded && !folder) return recorded;
  const auto found = find_system_program(kind, folder);
  if (!found) return std::nullopt;
  if (recorded && recorded->exe == *found) return recorded;
  auto probed = record_system_program(tools, kind, *found);
  if (!probed) return std::nullopt;
  return *probed;
}

// An empty side loses to the other, and when neither is newer `a` wins, so the order of the
// arguments is a preference.
std::optional<Installed> newer_of(std::optional<Installed> a, std::optional<Installed> b) {
  if (!a) return b;
  if (b && tools_update::is_newer(b->version, a->version)) return b;
  return a;
}

std::optional<Installed> installed_ytdlp(const fs::path& tools) {
  if (auto own = registered_program(tools, ToolKind::YtDlp)) return own;
  return newer_of(read_current(tools, ToolKind::YtDlp), system_program(tools, ToolKind::YtDlp));
}

std::optional<Installed> installed_ffmpeg(const fs::path& tools) {
  if (auto own = registered_program(tools, ToolKind::Ffmpeg)) return own;
  return newer_of(read_current(tools, ToolKind::Ffmpeg), system_program(tools, ToolKind::Ffmpeg));
}

// gallery-dl has a minimum version, so a registered or system copy below it is passed over rather
// than returned. The test has to match registered_gallery_dl_too_old, which reports exactly the
// registration skipped here.
std::optional<Installed> installed_gallery_dl(const fs::path& tools) {
  if (auto own = registered_program(tools, ToolKind::GalleryDl); own && !gallery_dl_too_old(own->version)) return own;
  auto system = system_program(tools, ToolKind::GalleryDl);
  if (system && gallery_dl_too_old(system->version)) system.reset();
  return newer_of(read_current(tools, ToolKind::GalleryDl), std::move(system));
}

std::optional<Installed> registered_gallery_dl_too_old(const fs::path& tools) {
  if (auto own = registered_program(tools, ToolKind::GalleryDl); own && gallery_dl_too_old(own->version)) return own;
  return std::nullopt;
}

std::optional<std::string> version_from_output(ToolKind kind, std::string_view output) {
  const std::string text = utf8::lossy(output);
  std::string_view rest = text;
  std::string line;
  for (;;) {
    if (rest.empty()) return std::nullopt;
    const auto nl = rest.find('\n');
    std::string_view raw = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    line = white_space::trim(raw);
    if (!line.empty()) break;
  }
  std::string candidate = line;
  if (kind == ToolKind::Ffmpeg) {
    constexpr std::string_view kPrefix = "ffmpeg version ";
    if (!line.starts_with(kPrefix)) return std::nullopt;
    std::string_view after = std::string_view(line).substr(kPrefix.size());
    while (!after.empty() && ascii::is_space(after.front())) after.remove_prefix(1);
    std::size_t end = 0;
    while (end < after.size() && !ascii::is_space(after[end])) ++end;
    candidate = std::string(after.substr(0, end));
  }
  if (!acceptable_version(candidate)) return std::nullopt;
  return candidate;
}

std::expected<Installed, ToolUpdateError> probe_program(ToolKind kind, const fs::path& exe) {
  proc::Command command;
  command.program = exe;
  command.args = {std::string(version_switch(kind))};
  // Python tools may otherwise encode their output by locale; this pins it to the UTF-8 the parser
  // expects.
  command.set_env("PYTHONIOENCODING", "utf-8");
  auto output = proc::run_captured(command, std::string(tool_name(kind)), kProbeLimit);
  // A failed start, a time-out after 20 s, too much output and a non-zero exit all come out as the
  // same wrong_program error.
  if (!output) return std::unexpected(ToolUpdateError::wrong_program(std::string(tool_name(kind))));
  auto version = version_from_output(kind, *output);
  if (!version) return std::unexpected(ToolUpdateError::wrong_program(std::string(tool_name(kind))));
  return Installed{*version, exe};
}

// The probe runs before the lock is taken, so a slow program holds up only this call and not other
// registrations. A refused program never reaches the list.
std::expected<Installed, ToolUpdateError> register_program(const fs::path& tools, ToolKind kind, const fs::path& exe) {
  auto probed = probe_program(kind, exe);
  if (!probed) return std::unexpected(probed.error());
  if (kind == ToolKind::GalleryDl && gallery_dl_too_old(probed->version)) {
    return std::unexpected(ToolUpdateError::too_old("gallery-dl", probed->version, std::string(kMinGalleryDl)));
  }
  std::error_code ec;
  fs::create_directories(tools, ec);
  if (ec) return std::unexpected(ToolUpdateError::disk(ec.message()));
  // Load, change and save under one lock, so a registration running beside this one is kept.
  tools_lock::FileLock lock(tools / "programs.json.lock");
  Programs programs = load_programs(tools);
  programs[kind] = *probed;
  if (auto saved = save_programs(tools, programs); !saved) return std::unexpected(saved.error());
  return *probed;
}

std::expected<Installed, ToolUpdateError> record_system_program(const fs::path& tools, ToolKind kind,
                                                               const fs::path& exe) {
  auto probed = probe_program(kind, exe);
  if (!probed) return std::unexpected(probed.error());
  std::error_code ec;
  fs::create_directories(tools, ec);
  if (ec) return std::unexpected(ToolUpdateError::disk(ec.message()));
  tools_lock::FileLock lock(tools / "programs.json.lock");
  Programs system = load_list(tools / "system.json");
  if (system[kind] != *probed) {
    system[kind] = *probed;
    if (auto saved = save_list(tools / "system.json", system); !saved) return std::unexpected(saved.error());
  }
  Programs programs = load_programs(tools);
  // A registration of this very path is dropped, because registered_program would otherwise keep
  // outranking the system entry and its version would never be compared. A registration of another
  // path stays.
  if (programs[kind] && programs[kind]->exe == exe) {
    programs[kind].reset();
    if (auto saved = save_programs(tools, programs); !saved) return std::unexpected(saved.error());
  }
  return *probed;
}

// Three answers: nothing when there was no registration to remove, a value once the list is saved
// without it, an error when that save failed. The folder is tested first because the lock file
// lives in it.
std::optional<std::expected<void, ToolUpdateError>> unregister_program(const fs::path& tools, ToolKind kind) {
  std::error_code ec;
  if (!fs::is_directory(tools, ec)) return std::nullopt;
  tools_lock::FileLock lock(tools / "programs.json.lock");
  Programs programs = load_programs(tools);
  if (!programs[kind]) return std::nullopt;
  programs[kind].reset();
  return save_programs(tools, programs);
}

}  // namespace tools

namespace tools_update {

std::optional<tools::Installed> read_installed_file(const std::filesystem::path& file) {
  auto text = tools::read_whole(file);
  if (!text) return std::nullopt;
  auto parsed = json::parse(*text);
  if (!parsed) return std::nullopt;
  return tools::installed_from(*parsed);
}

// Makes `record` the tool's current program, then clears old version folders. Nothing is removed
// until the new record has been saved, so a failed save leaves the earlier program's folder in
// place.
std::expected<tools::Installed, ToolUpdateError> write_installed(const std::filesystem::path& tool_folder,
                                                                 const tools::Installed& record) {
  namespace fs = std::filesystem;
  // Has to be read before the save below replaces it, as the cleanup keeps this version's folder.
  const auto previous = read_installed_file(tool_folder / "current.json");
  auto exe = tools::path_text(record.exe);
  if (!exe) return std::unexpected(ToolUpdateError::disk("the program path is not valid Unicode"));
  const std::string text = tools::installed_json(record, *exe).dump(2);
  if (auto saved = ipc::write_file_safely(tool_folder / "current.json", text); !saved) {
    return std::unexpected(ToolUpdateError::disk(saved.error()));
  }
  std::error_code ec;
  for (fs::directory_iterator it(tool_folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    // is_directory follows links, so symlinks are ruled out separately and left in place.
    if (!it->is_directory(type_ec) || it->is_symlink(type_ec)) continue;
    const std::string name = utf8::lossy(it->path().filename().string());
    // With 1.0, 1.1 and 1.2 on disk and 1.1 current, writing 1.2 keeps 1.1 and 1.2 and removes
    // 1.0. A folder not named after one of those two versions goes, so nothing else may be kept in
    // here.
    if (name == record.version || (previous && name == previous->version)) continue;
    std::error_code remove_ec;
    fs::remove_all(it->path(), remove_ec);
  }
  return record;
}

}  // namespace tools_update
