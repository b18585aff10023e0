/*
 * Works out how the running copy was installed and performs the file steps of replacing it with a
 * release. Detection gathers facts about the process, tests them in a fixed order and keeps the
 * result for the life of the process. The kind then gives the names of the release files to look
 * for. For the replacement, a zip is unpacked, its content folder found and its files moved over
 * the installed ones, while a journal of steps lets a failed move be rolled back. Replaced files
 * stay beside the new ones under an ".old" name until a separate cleanup pass deletes them.
 */
#include "tools/self_update/install_kind.h"

#include "ipc/data_folder.h"
#include "tools/internal/unpack.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace tools {
namespace {

namespace fs = std::filesystem;

IoError io_error(const fs::path& path, const std::error_code& ec, std::string_view what) {
  return IoError{ec, std::string(what) + " " + path.string() + ": " + ec.message()};
}

// The list holds one path per line and a line must equal the whole program path, so a longer path
// that merely contains it does not count. When the list cannot be opened the loop does not run and
// the answer is false.
bool dpkg_lists(const fs::path& info, const fs::path& program) {
  std::ifstream list(info / "zarodownload.list");
  for (std::string line; std::getline(list, line);) {
    if (line == program.string()) return true;
  }
  return false;
}

// A program built here and run from its build folder: a CMake cache in its folder or one of the
// two above (build/programs/zarodownload). Such a copy is never replaced by a release.
bool in_build_tree(const fs::path& program) {
  fs::path folder = program.parent_path();
  std::error_code ec;
  // For build/programs/zarodownload this looks in build/programs, then build, then the folder
  // holding build. The root is its own parent, so the loop stops there instead of testing it
  // again.
  for (int level = 0; level < 3 && !folder.empty(); ++level) {
    if (fs::exists(folder / "CMakeCache.txt", ec)) return true;
    if (folder == folder.root_path()) break;
    folder = folder.parent_path();
  }
  return false;
}

// One step of a move, as it can be undone.
struct Step {
  // Steps describe files and links; real folders are merged level by level and get no step of
  // their own.
  fs::path from;                // where the new file came from
  fs::path to;                  // where it went
  std::optional<fs::path> old;  // where the file it replaced went
};

// Goes backwards through the journal, so the last move is reversed first. Within a step the new
// file must leave `to` before the old one can take that name again. Errors do not stop the loop,
// so the remaining steps are still tried.
void undo(const std::vector<Step>& steps) {
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    std::error_code ec;
    fs::rename(it->to, it->from, ec);
    if (ec) {
      fs::copy_file(it->to, it->from, fs::copy_options::overwrite_existing, ec);
      fs::remove(it->to, ec);
    }
    if (it->old) fs::rename(*it->old, it->to, ec);
  }
}

// Merges one folder level into the target and appends to the caller's journal, which the recursion
// shares, so a failure deep down still leaves the steps of all levels for move_tree to undo.
std::expected<void, IoError> move_level(const fs::path& source, const fs::path& target,
                                        const std::vector<std::string>& skip, std::vector<Step>& steps) {
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  // The listing is completed before anything moves, because the loop below takes entries out of
  // this same folder.
  for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  if (ec) return std::unexpected(io_error(source, ec, "cannot list"));
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (std::find(skip.begin(), skip.end(), name) != skip.end()) continue;
    const fs::path destination = target / name;
    if (entry.is_directory(ec) && !entry.is_symlink(ec)) {
      fs::create_directories(destination, ec);
      if (ec) return std::unexpected(io_error(destination, ec, "cannot create"));
      // The empty skip list makes the skipped names apply to the top level alone: a skipped "data"
      // still moves when it lies in a subfolder.
      if (auto moved = move_level(entry.path(), destination, {}, steps); !moved) return moved;
      continue;
    }
    Step step{entry.path(), destination, std::nullopt};
    // symlink_status looks at the link itself, so a dangling link also counts as an existing file
    // and is set aside.
    if (fs::exists(fs::symlink_status(destination, ec))) {
      const fs::path aside = target / (name + ".old");
      // A leftover from an earlier replacement would block the rename if it were a filled folder.
      // The result of this removal is not checked here, since the rename below overwrites `ec`.
      fs::remove_all(aside, ec);
      fs::rename(destination, aside, ec);
      if (ec) return std::unexpected(io_error(destination, ec, "cannot move aside"));
      step.old = aside;
    }
    fs::rename(entry.path(), destination, ec);
    // A rename cannot cross file systems, so the fallback copies the file and then deletes the
    // source. Failing to delete the source also counts as a failed move.
    if (ec) {
      ec.clear();
      fs::copy_file(entry.path(), destination, fs::copy_options::overwrite_existing, ec);
      if (!ec) fs::remove(entry.path(), ec);
    }
    if (ec) {
      std::error_code ignored;
      // This step is not in the journal yet, so undo would not know of it; the old file has to be
      // put back here.
      if (step.old) fs::rename(*step.old, destination, ignored);
      return std::unexpected(io_error(destination, ec, "cannot move"));
    }
    steps.push_back(std::move(step));
  }
  return {};
}

}  // namespace

std::string_view install_kind_text(InstallKind kind) {
  // Indexed by the enum value, so the order must match InstallKind: Deb is 5 and picks "The .deb".
  // A new kind needs its text at the same position.
  static constexpr std::array<std::string_view, 10> kTexts = {
      "The installer (setup.exe)", "The portable zip", "The plain zip", "The .dmg",   "The AppImage",
      "The .deb",                  "The .rpm",         "The .tar.gz",   "Another package manager", "Built from source"};
  return kTexts[static_cast<std::size_t>(kind)];
}

InstallFacts this_process_facts() {
  InstallFacts facts;
  facts.portable_data = ipc::portable_data_dir();
  std::error_code ec;
  const auto program = fs::read_symlink("/proc/self/exe", ec);
  // If the link cannot be read, `program` stays empty and detect_install_kind answers
  // BuiltFromSource.
  if (!ec) facts.program = program;
  facts.app_image = std::getenv("APPIMAGE") != nullptr;
  return facts;
}

// The first match wins, so a portable data folder outranks even a build folder. The dpkg list is
// read last, after the cheaper checks have failed.
InstallKind detect_install_kind(const InstallFacts& facts) {
  if (facts.portable_data) return InstallKind::PortableZip;
  if (!facts.program || in_build_tree(*facts.program)) return InstallKind::BuiltFromSource;
  if (facts.app_image) return InstallKind::AppImage;
  if (dpkg_lists(facts.dpkg_info, *facts.program)) return InstallKind::Deb;
  return InstallKind::TarGz;
}

InstallKind ensure_install_kind() {
  static std::once_flag once;
  static InstallKind kind = InstallKind::BuiltFromSource;
  // If detection throws, the flag stays unset and the next call tries again.
  std::call_once(once, [] { kind = detect_install_kind(this_process_facts()); });
  return kind;
}

std::vector<std::string> release_asset_names(InstallKind kind, std::string_view version) {
  const std::string base = "ZaroDownload-" + std::string(version) + "-";
  // Gives the normal name and its experimental twin, in that order: for Deb the endings are
  // "linux-x86_64.deb" and "linux-x86_64-experimental.deb".
  const auto twin = [&](std::string_view part, std::string_view extension) {
    return std::vector<std::string>{base + std::string(part) + std::string(extension),
                                    base + std::string(part) + "-experimental" + std::string(extension)};
  };
  switch (kind) {
    case InstallKind::Installer:
      return {base + "setup.exe"};
    case InstallKind::PortableZip:
      return {base + "portable.zip"};
    case InstallKind::PlainZip:
      return {base + "x64.zip"};
    case InstallKind::Dmg:
      return twin("macos-x86_64", ".dmg");
    case InstallKind::AppImage:
      return twin("linux-x86_64", ".AppImage");
    case InstallKind::Deb:
      return twin("linux-x86_64", ".deb");
    case InstallKind::Rpm:
      return twin("linux-x86_64", ".rpm");
    case InstallKind::TarGz:
      return twin("linux-x86_64", ".tar.gz");
    case InstallKind::OtherPackageManager:
    case InstallKind::BuiltFromSource:
      // An empty list means that no release file replaces this kind.
      return {};
  }
  return {};
}

std::expected<void, tools_update::ToolUpdateError> unpack_zip(const fs::path& zip, const fs::path& target) {
  std::error_code ec;
  // Checked first so that a missing zip is reported as a disk error with its path; a folder at
  // that path gets the same message.
  if (!fs::is_regular_file(zip, ec)) {
    return std::unexpected(tools_update::ToolUpdateError::disk(zip.string() + ": " +
                                                               std::make_error_code(std::errc::no_such_file_or_directory).message()));
  }
  const auto keep_tree = [](const fs::path& entry) -> std::optional<fs::path> { return entry; };
  return tools_unpack::unpack({.file = zip}, target, keep_tree, false);
}

fs::path content_root(const fs::path& folder) {
  std::error_code ec;
  std::optional<fs::directory_entry> only;
  int count = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // A second entry settles the answer, so the rest of the folder is not read. An empty folder, a
    // listing error, a single file or a link to a folder also give back `folder`.
    if (++count > 1) return folder;
    only = *it;
  }
  if (ec || count != 1 || !only->is_directory(ec) || only->is_symlink(ec)) return folder;
  return only->path();
}

std::expected<void, IoError> move_tree(const fs::path& source, const fs::path& target,
                                       const std::vector<std::string>& skip) {
  std::vector<Step> steps;
  auto moved = move_level(source, target, skip, steps);
  // After a success the journal is dropped and the ".old" files stay for remove_old_files.
  if (!moved) undo(steps);
  return moved;
}

void remove_old_files(const fs::path& folder) {
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  for (const auto& entry : entries) {
    const bool old = entry.path().extension() == ".old";
    if (entry.is_directory(ec) && !entry.is_symlink(ec)) {
      if (old) {
        fs::remove_all(entry.path(), ec);
      } else if (entry.path().filename() != "data") {
        remove_old_files(entry.path());
      }
    } else if (old) {
      fs::remove(entry.path(), ec);
    }
  }
}

std::optional<fs::path> app_bundle_of(const fs::path& program) {
  const fs::path folder = program.parent_path();
  if (folder.filename() != "MacOS") return std::nullopt;
  // From X.app/Contents/MacOS/program, `folder` is MacOS and two steps up is X.app. The name of
  // the folder between them is not checked.
  const fs::path bundle = folder.parent_path().parent_path();
  if (bundle.extension() != ".app") return std::nullopt;
  return bundle;
}

}  // namespace tools
