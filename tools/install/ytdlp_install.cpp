/*
 * Installs yt-dlp, which is a program plus the `_internal` folder beside it, from a release
 * archive. The public coroutine returns a registered program at once and, without a key, settles
 * for the best local copy. Otherwise the release coroutine locks the tool's folder, compares
 * versions, gets the digest from the signed list and reads the downloaded archive into memory. The
 * blocking unpacker builds the new version in a staging folder, checks it there, moves it into
 * place and records it. If the release route fails, a system program lets the caller answer with a
 * local copy.
 */
#include "tools/install/installers.h"

#include "core/runtime.h"
#include "engine/download.h"
#include "tools/install/common.h"
#include "tools/internal/file_lock.h"
#include "tools/internal/unpack.h"
#include "tools/registry/registry.h"
#include "tools/update/checksum_list.h"
#include "tools/update/fetch.h"
#include "tools/update/release.h"

namespace tools_install {
namespace {

namespace fs = std::filesystem;
using tools_update::ToolUpdateError;

asio::awaitable<InstallResult> install_ytdlp_release(rt::Runtime& runtime, const fs::path& tools,
                                                     const download::DownloadOptions& options,
                                                     tools_update::ToolProgress* progress,
                                                     const ReleaseSources& sources,
                                                     const std::optional<tools::Installed>& system);

}  // namespace

// An error while looking, such as a denied permission, counts as missing, and so does a plain file
// of that name.
bool internal_folder_missing(const fs::path& exe) {
  std::error_code ec;
  return !fs::is_directory(exe.parent_path() / "_internal", ec);
}

// Version "2025.01.15" is built in "yt-dlp/.unpacking-2025.01.15" and then renamed to
// "yt-dlp/2025.01.15". The staging name depends only on the version, so two runs for one version
// would share it; the caller's lock keeps them apart.
InstallResult unpack_ytdlp(const fs::path& tools, std::string_view version, std::string_view archive) {
  if (auto ok = tools_update::check_version_folder(version); !ok) return std::unexpected(ok.error());
  const fs::path folder = tools / "yt-dlp";
  const fs::path staging = folder / (".unpacking-" + std::string(version));
  std::error_code ec;
  // An interrupted run may have left files here, which would otherwise mix with the new tree.
  fs::remove_all(staging, ec);
  fs::create_directories(staging, ec);
  if (ec) return std::unexpected(ToolUpdateError::disk(staging.string() + ": " + ec.message()));
  // Errors after this point go through here, so that no staging folder stays behind. The error is
  // built before the cleanup and still tells of the first failure.
  const auto fail = [&](ToolUpdateError error) -> InstallResult {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return std::unexpected(std::move(error));
  };

  // Paths are kept as they are in the archive, because the program needs `_internal` beside it;
  // flattening them would break that layout.
  const auto keep_tree = [](const fs::path& entry) -> std::optional<fs::path> { return entry; };
  if (auto unpacked = tools_unpack::unpack({.bytes = archive}, staging, keep_tree, true); !unpacked) {
    return fail(unpacked.error());
  }
  const fs::path program = staging / kYtDlpProgram;
  // Both parts are checked while still in staging, before an existing folder of this version is
  // touched.
  if (!fs::is_regular_file(program, ec) || !fs::is_directory(staging / "_internal", ec)) {
    return fail(ToolUpdateError::no_asset(std::string(kYtDlpProgram) + " in the release's archive"));
  }
  fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec, ec);
  if (ec) return fail(ToolUpdateError::disk(program.string() + ": " + ec.message()));

  const fs::path target = folder / std::string(version);
  // A rename cannot replace a folder that has files in it, so an old copy of this version goes
  // first. A folder that is not there is no error.
  fs::remove_all(target, ec);
  if (ec) return fail(ToolUpdateError::disk(target.string() + ": " + ec.message()));
  // Both names are in the same folder, so the tree appears under its final name in one step and
  // never half unpacked.
  fs::rename(staging, target, ec);
  if (ec) return fail(ToolUpdateError::disk(target.string() + ": " + ec.message()));
  // The recorded path is built from `target`, since the one in `program` ended with the rename.
  return tools_update::write_installed(folder, tools::Installed{std::string(version), target / kYtDlpProgram});
}

asio::awaitable<InstallResult> install_ytdlp(rt::Runtime& runtime, fs::path tools,
                                             const download::DownloadOptions& options,
                                             tools_update::ToolProgress* progress, const ReleaseSources& sources) {
  const auto local = co_await rt::run_blocking(
      runtime, [&] { return local_programs(tools, tools::ToolKind::YtDlp, sources); });
  // Unlike gallery-dl, a registered yt-dlp is taken whatever its version.
  if (local.user) co_return *local.user;
  // Without the publisher's key no release can be verified: nothing is fetched.
  if (!sources.ytdlp_key.has_key()) {
    auto best = tools::newer_of(tools::read_current(tools, tools::ToolKind::YtDlp), local.system);
    if (best) co_return *best;
    co_return std::unexpected(ToolUpdateError::no_key("yt-dlp"));
  }
  auto release_route = co_await install_ytdlp_release(runtime, tools, options, progress, sources, local.system);
  // The system's program still serves when no newer release can be had.
  if (!release_route && local.system) co_return *tools::newer_of(tools::read_current(tools, tools::ToolKind::YtDlp), local.system);
  co_return release_route;
}

namespace {

// Each check that fails ends the coroutine with its own error, and nothing is unpacked until the
// signed list, the digest and the bytes agree. The lock is held until the unpacker has recorded
// the result.
asio::awaitable<InstallResult> install_ytdlp_release(rt::Runtime& runtime, const fs::path& tools,
                                                     const download::DownloadOptions& options,
                                                     tools_update::ToolProgress* progress,
                                                     const ReleaseSources& sources,
                                                     const std::optional<tools::Installed>& system) {
  auto client = tools_update::release_client(runtime, options, sources.ytdlp_latest);
  if (!client) co_return std::unexpected(client.error());
  auto answer = co_await tools_update::fetch_bytes(*client, sources.ytdlp_latest);
  if (!answer) co_return std::unexpected(answer.error());
  auto release = tools_update::read_release(*answer);
  if (!release) co_return std::unexpected(ToolUpdateError::bad_release(release.error()));

  const fs::path folder = tools / "yt-dlp";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) co_return std::unexpected(ToolUpdateError::disk(folder.string() + ": " + ec.message()));
  // One install of yt-dlp at a time, in this process and in any other.
  auto lock = co_await rt::run_blocking(
      runtime, [&] { return std::make_unique<tools_lock::FileLock>(folder / ".install.lock"); });
  auto current = tools::read_current(tools, tools::ToolKind::YtDlp);
  // A copy without its `_internal` folder counts as none. Otherwise an equal version would be
  // returned as up to date, and the broken copy would never be replaced.
  if (current && internal_folder_missing(current->exe)) current.reset();
  // The newest verified copy there is wins; the release only when it is newer still.
  if (auto best = tools::newer_of(current, system); best && !tools_update::is_newer(release->tag_name, best->version)) {
    co_return *best;
  }
  auto list_url = tools_update::asset_url(release->assets, kYtDlpList);
  if (!list_url) co_return std::unexpected(list_url.error());
  auto sig_url = tools_update::asset_url(release->assets, kYtDlpSignature);
  if (!sig_url) co_return std::unexpected(sig_url.error());
  auto list = co_await tools_update::fetch_signed_list(runtime, *client, *list_url, *sig_url, sources.ytdlp_key);
  if (!list) co_return std::unexpected(list.error());
  auto digest = tools_update::checksum_for(*list, kYtDlpArchive);
  if (!digest) co_return std::unexpected(ToolUpdateError::no_asset(std::string("checksum for ") + kYtDlpArchive));
  auto archive_url = tools_update::asset_url(release->assets, kYtDlpArchive);
  if (!archive_url) co_return std::unexpected(archive_url.error());

  const fs::path target = folder / tools_update::download_name("yt-dlp", *digest, ".download");
  auto fetched = co_await tools_update::download_with_engine(runtime, progress, *archive_url, target, *digest, options);
  if (!fetched) co_return std::unexpected(fetched.error());
  auto bytes = co_await rt::run_blocking(runtime, [&] { return read_and_remove_download(target); });
  if (!bytes) co_return std::unexpected(bytes.error());
  // The file could have changed between the engine's check and this read.
  if (tools_update::sha256_bytes(*bytes) != *digest) co_return std::unexpected(ToolUpdateError::bad_checksum());
  // The tag is used as it stands for version and folder name, with no "v" stripped as for
  // gallery-dl.
  co_return co_await rt::run_blocking(runtime, [&] { return unpack_ytdlp(tools, release->tag_name, *bytes); });
}

}  // namespace

}  // namespace tools_install
