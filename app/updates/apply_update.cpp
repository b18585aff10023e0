/*
 * Puts a downloaded release file in place according to how this copy was installed, and returns
 * either a command to start or an error text. An archive is unpacked into the updates folder and
 * moved over the program's folder, an AppImage is swapped by a rename, and an installer is only
 * named as the command. Archives and tidy_leftovers share a list in the updates folder, written
 * before the move and read at a later start.
 */
#include "app/updates/apply_update.h"

#include "ipc/data_folder.h"
#include "platform/desktop_entry.h"
#include "platform/run_program.h"
#include "tools/update/update_error.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <cstdlib>
#include <system_error>

namespace updates {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tools::InstallKind;

constexpr auto kUnpackLimit = 10min;

// The error side is a finished outcome that apply_archive returns unchanged. Clearing comes before
// creating, so that files of an earlier unpacking are not moved along with this release.
std::expected<fs::path, UpdateOutcome> prepare_unpack_folder(const ApplyPlace& place) {
  if (!place.updates_folder) return std::unexpected(failed_outcome("no data folder"));
  const fs::path folder = *place.updates_folder / "unpacked";
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(failed_outcome(ec.message()));
  return folder;
}

// The list of the files an update moved aside as "<name>.old", for the next start to delete.
constexpr const char* kReplacedList = "replaced.txt";

// The ".old" names the move will give the files it replaces (a release file whose name is already
// there). Only these are deleted later: the program's folder may be shared with other programs.
void list_replaced(const fs::path& root, const fs::path& target, const std::vector<std::string>& skip,
                   const fs::path& list) {
  std::string text;
  std::error_code ec;
  // A failed lookup in the body does not end the walk: increment(ec) overwrites the code before
  // the condition reads it.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path relative = it->path().lexically_relative(root);
    // Skipping counts for top-level names only: with {"data"}, data and all below it are left out,
    // while lib/data is still walked.
    if (it.depth() == 0 && std::ranges::find(skip, relative.string()) != skip.end()) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_directory(ec) && !it->is_symlink(ec)) continue;
    const fs::path destination = target / relative;
    // symlink_status looks at the link itself, so a dangling link in the program's folder also
    // counts as replaced. With the target /opt/app, a release file lib/a.so that is already there
    // gives the line /opt/app/lib/a.so.old.
    if (fs::exists(fs::symlink_status(destination, ec))) text += destination.string() + ".old\n";
  }
  std::ofstream(list, std::ios::binary | std::ios::trunc) << text;
}

// Moves the unpacked release over the program's folder and restarts the program.
UpdateOutcome move_over(const fs::path& unpacked, const fs::path& program, const std::vector<std::string>& skip) {
  const fs::path root = tools::content_root(unpacked);
  // This has to come before move_tree: afterwards the new files exist under those names too, and
  // files that replaced nothing would be listed. The list lies beside the unpacked folder, where
  // tidy_leftovers looks for it.
  list_replaced(root, program.parent_path(), skip, unpacked.parent_path() / kReplacedList);
  if (auto moved = tools::move_tree(root, program.parent_path(), skip); !moved) {
    return failed_outcome(tools_update::describe_error(tools_update::ToolUpdateError::disk(moved.error())));
  }
  return {UpdateOutcome::Kind::run, restart_command(program), {}};
}

// Both zip kinds leave a top-level data entry out of the move, so a data folder beside the program
// is not replaced by it; the tar kind skips nothing.
UpdateOutcome apply_archive(InstallKind kind, const fs::path& file, const ApplyPlace& place, const fs::path& program) {
  auto unpacked = prepare_unpack_folder(place);
  if (!unpacked) return unpacked.error();
  if (kind == InstallKind::TarGz) {
    if (!platform::run_and_wait({"tar", "-xzf", file.string(), "-C", unpacked->string()}, kUnpackLimit)) {
      return failed_outcome("couldn't unpack the update");
    }
    return move_over(*unpacked, program, {});
  }
  if (auto done = tools::unpack_zip(file, *unpacked); !done) return failed_outcome(tools_update::describe_error(done.error()));
  return move_over(*unpacked, program, {"data"});
}

// Works on the file named by APPIMAGE, which the AppImage runtime sets, because the running
// executable lies inside the mounted image. The copy is made in the target's own folder, so the
// rename can swap it in as one step; until then the old image is untouched.
UpdateOutcome apply_app_image(const fs::path& file) {
  const char* running = std::getenv("APPIMAGE");
  if (running == nullptr || *running == '\0') return failed_outcome("not running as an AppImage");
  const fs::path target = running;
  fs::path fresh = target;
  fresh.replace_extension("AppImage.new");
  std::error_code ec;
  fs::copy_file(file, fresh, fs::copy_options::overwrite_existing, ec);
  // These bits make 0755: the restart needs an execute bit, which a downloaded file normally
  // lacks.
  if (!ec) fs::permissions(fresh, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec, ec);
  if (!ec) fs::rename(fresh, target, ec);
  if (ec) return failed_outcome(ec.message());
  return {UpdateOutcome::Kind::run, restart_command(target), {}};
}

}  // namespace

UpdateOutcome failed_outcome(std::string text) { return {UpdateOutcome::Kind::failed, {}, std::move(text)}; }

std::optional<fs::path> updates_folder() {
  const auto data = ipc::data_dir();
  if (!data) return std::nullopt;
  return *data / "updates";
}

ApplyPlace this_process_place() {
  ApplyPlace place;
  // With neither a front program nor a readable /proc link, the place has no program and
  // apply_update fails before touching any file.
  place.program = platform::front_program();
  if (!place.program) {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) place.program = self;
  }
  place.updates_folder = updates_folder();
  return place;
}

std::vector<std::string> restart_command(const fs::path& program) { return {program.string(), "/updated"}; }

UpdateOutcome apply_update(InstallKind kind, const fs::path& file, const ApplyPlace& place) {
  if (!place.program) return failed_outcome(std::make_error_code(std::errc::no_such_file_or_directory).message());
  const fs::path& program = *place.program;
  if (!program.has_parent_path()) return failed_outcome("no program folder");
  switch (kind) {
    case InstallKind::Installer:
      return {UpdateOutcome::Kind::run, {file.string(), "/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/relaunch=1"}, {}};
    case InstallKind::PortableZip:
    case InstallKind::PlainZip:
    case InstallKind::TarGz:
      return apply_archive(kind, file, place, program);
    case InstallKind::AppImage:
      return apply_app_image(file);
    case InstallKind::Dmg:
      return failed_outcome("not in an app bundle");
    // The package manager keeps its own record of the files: replacing them behind its back
    // would leave it wrong, so its copies are updated through it.
    case InstallKind::Deb:
    case InstallKind::Rpm:
    case InstallKind::OtherPackageManager:
      return failed_outcome("installed by the system's package manager: update it there");
    case InstallKind::BuiltFromSource:
      return failed_outcome("built from source: update it from the repository");
  }
  return failed_outcome("built from source: update it from the repository");
}

void tidy_leftovers(const ApplyPlace& place) {
  if (!place.updates_folder) return;
  std::error_code ec;
  std::ifstream list(*place.updates_folder / kReplacedList, std::ios::binary);
  for (std::string line; std::getline(list, line);) {
    const fs::path replaced = line;
    // Only absolute names ending in ".old" are deleted; a damaged line such as lib/a.so is passed
    // over. Without a list the loop does not run.
    if (replaced.is_absolute() && replaced.extension() == ".old") fs::remove_all(replaced, ec);
  }
  // The list lies inside the folder removed next, so it is read and closed first: Windows normally
  // refuses to delete an open file.
  list.close();
  fs::remove_all(*place.updates_folder, ec);
}

}  // namespace updates
