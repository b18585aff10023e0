#include "crash/symbol_fetch.h"

#include <chrono>
#include <system_error>

#include "core/runtime.h"
#include "core/url.h"
#include "crash/symbols.h"
#include "crash/symbols_unpack.h"
#include "engine/download.h"
#include "engine/files/state.h"
#include "engine/files/state_load.h"

namespace crash::symbols {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kProgressInterval{150};

// Resumes the unfinished download of the same address, else starts anew.
download::DownloadHandle start_or_resume(rt::Runtime& runtime, const url::Url& address, const fs::path& archive,
                                         const download::DownloadOptions& options) {
  const fs::path state_path = state::state_file_path(archive);
  if (auto saved = state::load(state_path); saved && saved->url.href() == address.href()) {
    if (auto resumed = download::resume_from_state_file(runtime, state_path, {}, options)) return *resumed;
  }
  return download::start(runtime, download::DownloadRequest{.target = download::TargetFile{archive}, .address = address},
                         options);
}

// Every folder of the symbols root but the version's own goes; files stay (another version's
// unfinished download among them). Failures are ignored: old symbols only take room.
void remove_other_versions(const fs::path& root, const std::string& version) {
  std::error_code ec;
  fs::directory_iterator entries(root, ec);
  if (ec) return;
  for (const auto& entry : entries) {
    std::error_code entry_ec;
    if (entry.path().filename().string() == version || !entry.is_directory(entry_ec)) continue;
    fs::remove_all(entry.path(), entry_ec);
  }
}

// The version names a folder and a file; anything that could lead elsewhere is refused.
bool plain_name(std::string_view version) {
  return !version.empty() && version != "." && version != ".." &&
         version.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace

asio::awaitable<std::expected<void, std::string>> fetch_symbols(rt::Runtime& runtime,
                                                                download::DownloadOptions options,
                                                                fs::path data_folder, std::string version,
                                                                FetchProgress progress, CodeHost host) {
  if (!plain_name(version)) co_return std::unexpected("the version \"" + version + "\" is no plain file name");
  const auto address = url::Url::parse(archive_url(version, host));
  if (!address) co_return std::unexpected(std::string(address.error().message()));

  const fs::path root = data_folder / "symbols";
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec) co_return std::unexpected(root.string() + ": " + ec.message());
  const fs::path archive = root / archive_name(version);

  const auto handle = start_or_resume(runtime, *address, archive, options);
  for (;;) {
    const auto now = download::snapshot(handle);
    if (progress) progress(now.downloaded, now.size);
    if (download::is_final(now.stage)) break;
    co_await rt::sleep_for(kProgressInterval);
  }
  const auto outcome = co_await download::join(handle);
  if (!outcome) co_return std::unexpected(download::display_error(outcome.error()));

  remove_other_versions(root, version);
  auto unpacked = unpack_symbols_zip(archive, symbols_path(data_folder, version));
  // A damaged archive is not kept either: a new attempt downloads it again.
  fs::remove(archive, ec);
  co_return unpacked;
}

}  // namespace crash::symbols
