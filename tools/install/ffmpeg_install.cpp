/*
 * Chooses an LGPL Linux build of ffmpeg from a list of releases and installs its programs, unless
 * the user or the system already has one. The file-name parser decides which assets qualify, and
 * the picker takes the highest branch within one release. The install coroutine tries releases
 * from newest to oldest until one offers both a checksum list and such a build. It takes the lock
 * before reading the recorded version and keeps it until it ends, so that the comparison still
 * holds when the new version is recorded.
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

#include <algorithm>
#include <charconv>

namespace tools_install {
namespace {

namespace fs = std::filesystem;
using tools_update::ToolUpdateError;

constexpr std::string_view kPrefix = "ffmpeg-n";
constexpr std::string_view kSuffix = ".tar.xz";
constexpr std::string_view kMarker = "-linux64-lgpl-";

// Accepts a whole decimal number of at most 32 bits. from_chars takes no plus sign, so one is
// stripped first: "7" and "+7" pass, while "", "7a" and "4294967296" fail.
bool is_u32(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return false;
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size();
}

// Splits at the dots, so "7.1" gives {7, 1}. One bad piece refuses the whole text, including the
// empty pieces in "7." and "7..1".
std::optional<std::vector<std::uint32_t>> dotted_numbers(std::string_view s) {
  std::vector<std::uint32_t> out;
  for (std::size_t start = 0;;) {
    const auto dot = s.find('.', start);
    std::string_view piece = s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (!is_u32(piece)) return std::nullopt;
    if (piece.starts_with('+')) piece.remove_prefix(1);
    std::uint32_t value = 0;
    std::from_chars(piece.data(), piece.data() + piece.size(), value);
    out.push_back(value);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

bool is_hex(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

// Compares branches as lists of numbers, not as text, so 7.10 beats 7.9. The result points into
// `release.assets` and is valid only as long as the release is; it is null when no asset
// qualifies.
const tools_update::Asset* pick_build_asset(const tools_update::Release& release) {
  const tools_update::Asset* best = nullptr;
  std::vector<std::uint32_t> best_branch;
  for (const auto& asset : release.assets) {
    auto branch = ffmpeg_build_branch(asset.name);
    if (!branch) continue;
    auto numbers = *dotted_numbers(*branch);
    // On equal branches the asset listed later wins.
    if (!best || numbers >= best_branch) {
      best = &asset;
      best_branch = std::move(numbers);
    }
  }
  return best;
}

}  // namespace

// Cuts the name from the outside in. "ffmpeg-n7.1.1-12-gabc123-linux64-lgpl-7.1.tar.xz" gives
// branch "7.1" and head "7.1.1-12-gabc123", which splits at its first dash into version "7.1.1"
// and rest "12-gabc123"; the result is "7.1".
std::optional<std::string> ffmpeg_build_branch(std::string_view name) {
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix) || name.size() < kPrefix.size() + kSuffix.size()) {
    return std::nullopt;
  }
  const std::string_view inner = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  const auto marker = inner.find(kMarker);
  if (marker == std::string_view::npos) return std::nullopt;
  const std::string_view branch = inner.substr(marker + kMarker.size());
  const std::string_view head = inner.substr(0, marker);
  const auto dash = head.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view version = head.substr(0, dash);
  const std::string_view rest = head.substr(dash + 1);
  // The version must equal the branch or continue it after a dot: 7.1.1 fits branch 7.1, but 7.10
  // does not. A name ending in "lgpl-shared-7.1" fails here too, as its branch reads "shared-7.1".
  if (version != branch && !(version.starts_with(branch) && version.substr(branch.size()).starts_with('.'))) {
    return std::nullopt;
  }
  if (rest != "latest") {
    const auto g = rest.find("-g");
    if (g == std::string_view::npos || !is_u32(rest.substr(0, g)) || !is_hex(rest.substr(g + 2))) return std::nullopt;
  }
  // Because of this check, pick_build_asset can dereference dotted_numbers on the branch without
  // testing it.
  if (!dotted_numbers(version) || !dotted_numbers(branch)) return std::nullopt;
  return std::string(branch);
}

asio::awaitable<InstallResult> install_ffmpeg(rt::Runtime& runtime, fs::path tools,
                                              const download::DownloadOptions& options,
                                              tools_update::ToolProgress* progress, const ReleaseSources& sources) {
  // The system's ffmpeg does all a video run asks of it.
  const auto local = co_await rt::run_blocking(
      runtime, [&] { return local_programs(tools, tools::ToolKind::Ffmpeg, sources); });
  if (local.user) co_return *local.user;
  if (local.system) co_return *local.system;

  auto client = tools_update::release_client(runtime, options, sources.ffmpeg_releases);
  if (!client) co_return std::unexpected(client.error());
  auto answer = co_await tools_update::fetch_bytes(*client, sources.ffmpeg_releases);
  if (!answer) co_return std::unexpected(answer.error());
  auto releases = tools_update::read_release_list(*answer);
  if (!releases) co_return std::unexpected(ToolUpdateError::bad_release(releases.error()));
  std::stable_sort(releases->begin(), releases->end(),
                   [](const auto& a, const auto& b) { return a.published_at > b.published_at; });

  const tools_update::Release* release = nullptr;
  const tools_update::Asset* build = nullptr;
  for (const auto& candidate : *releases) {
    // A release without the checksum list is passed over, as its build could not be checked. The
    // dereference of this address further down relies on it.
    if (!tools_update::asset_url(candidate.assets, kFfmpegList)) continue;
    if (const auto* asset = pick_build_asset(candidate)) {
      release = &candidate;
      build = asset;
      break;
    }
  }
  if (!build) co_return std::unexpected(ToolUpdateError::no_asset("LGPL Linux build"));
  // Branch "7.1" published at "2025-01-31T12:00:00Z" becomes "7.1.2025-01-31". The same text is
  // compared, recorded and used as the folder name.
  const std::string version = *ffmpeg_build_branch(build->name) + "." + release->published_at.substr(0, 10);

  const fs::path folder = tools / "ffmpeg";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) co_return std::unexpected(ToolUpdateError::disk(folder.string() + ": " + ec.message()));
  auto lock = co_await rt::run_blocking(
      runtime, [&] { return std::make_unique<tools_lock::FileLock>(folder / ".install.lock"); });
  // Read only under the lock: an install that finished while this one waited is seen here and
  // saves the download.
  auto current = tools::read_current(tools, tools::ToolKind::Ffmpeg);
  if (current && !tools_update::is_newer(version, current->version)) co_return *current;

  auto list_bytes = co_await tools_update::fetch_bytes(*client, *tools_update::asset_url(release->assets, kFfmpegList));
  if (!list_bytes) co_return std::unexpected(list_bytes.error());
  auto digest = tools_update::checksum_for(*list_bytes, build->name);
  if (!digest) co_return std::unexpected(ToolUpdateError::no_asset("checksum for " + build->name));
  // The build list is not signed, so the release service's own digest of the file must agree with
  // it; a build without one is not installed as verified.
  if (!build->digest.starts_with("sha256:")) co_return std::unexpected(ToolUpdateError::not_signed());
  auto stated = tools_update::digest_from_hex(std::string_view(build->digest).substr(7));
  if (!stated || *stated != *digest) co_return std::unexpected(ToolUpdateError::bad_checksum());

  const fs::path archive = folder / tools_update::download_name("ffmpeg", *digest, ".tar.xz");
  auto fetched = co_await tools_update::download_with_engine(runtime, progress, build->browser_download_url, archive,
                                                             *digest, options);
  if (!fetched) co_return std::unexpected(fetched.error());

  // The lambda borrows locals by reference. They live in the coroutine's frame, which stays alive,
  // with the lock, until the awaited work is done.
  co_return co_await rt::run_blocking(runtime, [&]() -> InstallResult {
    const auto remove_archive = [&] {
      std::error_code ignored;
      fs::remove(archive, ignored);
    };
    if (auto ok = tools_update::check_version_folder(version); !ok) {
      remove_archive();
      return std::unexpected(ok.error());
    }
    const fs::path target = folder / version;
    std::error_code mk;
    fs::create_directories(target, mk);
    if (mk) {
      remove_archive();
      return std::unexpected(ToolUpdateError::disk(target.string() + ": " + mk.message()));
    }
    // Keeps entries directly inside a `bin` folder and drops their path: "build/bin/ffmpeg"
    // becomes "ffmpeg", while "build/doc/a.txt" gets no target.
    const auto bin_only = [](const fs::path& entry) -> std::optional<fs::path> {
      if (entry.parent_path().filename() != "bin") return std::nullopt;
      return entry.filename();
    };
    auto unpacked = tools_unpack::unpack({.file = archive}, target, bin_only, false);
    // Removed before the result is looked at, so neither outcome leaves the archive behind.
    remove_archive();
    if (!unpacked) return std::unexpected(unpacked.error());
    const fs::path program = target / kFfmpegProgram;
    std::error_code exists_ec;
    if (!fs::is_regular_file(program, exists_ec)) {
      return std::unexpected(ToolUpdateError::no_asset(std::string(kFfmpegProgram) + " in the build"));
    }
    for (const auto& entry : fs::directory_iterator(target, exists_ec)) {
      tools_update::write_origin_mark(entry.path(), build->browser_download_url);
    }
    // Recorded last, once the program is known to be in place.
    return tools_update::write_installed(folder, tools::Installed{version, program});
  });
}

}  // namespace tools_install
