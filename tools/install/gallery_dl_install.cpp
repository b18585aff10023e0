/*
 * Installs gallery-dl as a single program file whose checksum comes from a signed list. The public
 * coroutine settles which local copies may serve and whether there is a key, then hands over to
 * the release coroutine. That one locks the tool's folder, compares versions, and goes from signed
 * list to digest to downloaded bytes. The bytes then go to a blocking function that writes the
 * program and records it. If the release route fails, a usable system program lets the caller
 * answer with a local copy instead.
 */
#include "tools/install/installers.h"

#include "core/runtime.h"
#include "engine/download.h"
#include "ipc/safe_save.h"
#include "tools/install/common.h"
#include "tools/internal/file_lock.h"
#include "tools/registry/registry.h"
#include "tools/update/checksum_list.h"
#include "tools/update/fetch.h"
#include "tools/update/release.h"

namespace tools_install {
namespace {

namespace fs = std::filesystem;
using tools_update::ToolUpdateError;

asio::awaitable<InstallResult> install_gallery_dl_release(rt::Runtime& runtime, const fs::path& tools,
                                                          const download::DownloadOptions& options,
                                                          const ReleaseSources& sources,
                                                          const std::optional<tools::Installed>& system);

}  // namespace

// Takes no lock itself: the release coroutine holds the tool's lock across this call. The record
// is written last, so a failure in an earlier step leaves the previous record as it was.
InstallResult install_program_file(const fs::path& tools, std::string_view tool, std::string_view version,
                                   std::string_view file, std::string_view bytes, std::string_view address) {
  // The version becomes a folder name, so it is checked before any path is built from it.
  if (auto ok = tools_update::check_version_folder(version); !ok) return std::unexpected(ok.error());
  const fs::path folder = tools / std::string(tool) / std::string(version);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(ToolUpdateError::disk(folder.string() + ": " + ec.message()));
  const fs::path program = folder / std::string(file);
  // Saved whole under a fresh name and renamed, so nobody runs a half-written program.
  if (auto saved = ipc::write_file_safely(program, bytes); !saved) {
    return std::unexpected(ToolUpdateError::disk(saved.error()));
  }
  // By default this call replaces the whole mode instead of adding to it, so the result does not
  // depend on the mode the file was saved with.
  fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec, ec);
  if (ec) return std::unexpected(ToolUpdateError::disk(program.string() + ": " + ec.message()));
  tools_update::write_origin_mark(program, address);
  return tools_update::write_installed(tools / std::string(tool), tools::Installed{std::string(version), program});
}

asio::awaitable<InstallResult> install_gallery_dl(rt::Runtime& runtime, fs::path tools,
                                                  const download::DownloadOptions& options,
                                                  const ReleaseSources& sources) {
  const auto local = co_await rt::run_blocking(
      runtime, [&] { return local_programs(tools, tools::ToolKind::GalleryDl, sources); });
  // A registered program that is too old is passed over for the rest of the install: it is not
  // among the copies compared later.
  if (local.user && !tools::gallery_dl_too_old(local.user->version)) co_return *local.user;
  auto system = local.system;
  // Dropped here, an old system program can neither win a version comparison nor serve as the
  // fallback.
  if (system && tools::gallery_dl_too_old(system->version)) system.reset();
  // Without the publisher's key no release can be verified: nothing is fetched.
  if (!sources.gallery_dl_key.has_key()) {
    auto best = tools::newer_of(tools::read_current(tools, tools::ToolKind::GalleryDl), system);
    if (best) co_return *best;
    co_return std::unexpected(ToolUpdateError::no_key("gallery-dl"));
  }
  auto release_route = co_await install_gallery_dl_release(runtime, tools, options, sources, system);
  // The system's program still serves when no newer release can be had.
  if (!release_route && system) co_return *tools::newer_of(tools::read_current(tools, tools::ToolKind::GalleryDl), system);
  // With no usable system program, a failed release route reaches the caller as its error.
  co_return release_route;
}

namespace {

// Returns the best local copy when the release is not newer, else installs the release. The lock
// belongs to this coroutine, so it is released before the caller's fallback reads the record
// again. The reference parameters must outlive the whole run, which holds while the caller awaits
// it.
asio::awaitable<InstallResult> install_gallery_dl_release(rt::Runtime& runtime, const fs::path& tools,
                                                          const download::DownloadOptions& options,
                                                          const ReleaseSources& sources,
                                                          const std::optional<tools::Installed>& system) {
  auto client = tools_update::release_client(runtime, options, sources.gallery_dl_latest);
  if (!client) co_return std::unexpected(client.error());
  auto answer = co_await tools_update::fetch_bytes(*client, sources.gallery_dl_latest);
  if (!answer) co_return std::unexpected(answer.error());
  auto release = tools_update::read_release(*answer);
  if (!release) co_return std::unexpected(ToolUpdateError::bad_release(release.error()));
  // Each leading "v" is stripped, so tag "v1.30.2" becomes version "1.30.2", which is compared,
  // used as the folder name and recorded.
  std::string_view tag = release->tag_name;
  while (tag.starts_with('v')) tag.remove_prefix(1);
  const std::string version(tag);

  const fs::path folder = tools / "gallery-dl";
  std::error_code ec;
  // The lock file lives in this folder, and opening it does not create missing folders, so this
  // comes before the lock.
  fs::create_directories(folder, ec);
  if (ec) co_return std::unexpected(ToolUpdateError::disk(folder.string() + ": " + ec.message()));
  auto lock = co_await rt::run_blocking(
      runtime, [&] { return std::make_unique<tools_lock::FileLock>(folder / ".install.lock"); });
  // The newest verified copy there is wins; the release only when it is newer still.
  auto best = tools::newer_of(tools::read_current(tools, tools::ToolKind::GalleryDl), system);
  if (best && !tools_update::is_newer(version, best->version)) co_return *best;

  auto list_url = tools_update::asset_url(release->assets, kGalleryDlList);
  if (!list_url) co_return std::unexpected(list_url.error());
  auto sig_url = tools_update::asset_url(release->assets, kGalleryDlSignature);
  if (!sig_url) co_return std::unexpected(sig_url.error());
  auto list = co_await tools_update::fetch_signed_list(runtime, *client, *list_url, *sig_url, sources.gallery_dl_key);
  if (!list) co_return std::unexpected(list.error());
  // The digest comes from the signed list, while the release answer supplies the addresses. A file
  // swapped at one of those addresses therefore fails the checksum.
  auto digest = tools_update::checksum_for(*list, kGalleryDlAsset);
  if (!digest) co_return std::unexpected(ToolUpdateError::no_asset(std::string("checksum for ") + kGalleryDlAsset));
  auto program_url = tools_update::asset_url(release->assets, kGalleryDlAsset);
  if (!program_url) co_return std::unexpected(program_url.error());

  const fs::path target = folder / tools_update::download_name("gallery-dl", *digest, ".download");
  // No progress is reported, as install_gallery_dl is not given a ToolProgress.
  auto fetched = co_await tools_update::download_with_engine(runtime, nullptr, *program_url, target, *digest, options);
  if (!fetched) co_return std::unexpected(fetched.error());
  auto bytes = co_await rt::run_blocking(runtime, [&] { return read_and_remove_download(target); });
  if (!bytes) co_return std::unexpected(bytes.error());
  // Hashes the copy in memory, the very bytes that are written below, so a change to the file
  // after the engine's check is caught.
  if (tools_update::sha256_bytes(*bytes) != *digest) co_return std::unexpected(ToolUpdateError::bad_checksum());
  co_return co_await rt::run_blocking(runtime, [&] {
    return install_program_file(tools, "gallery-dl", version, kGalleryDlProgram, *bytes, *program_url);
  });
}

}  // namespace

}  // namespace tools_install
