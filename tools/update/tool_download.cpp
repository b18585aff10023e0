/*
 * Fetches a tool's file through the download engine and accepts it only when its SHA-256 equals
 * the expected digest. download_with_engine resumes from the state file beside the target if it
 * can, otherwise starts afresh, then polls for progress until a final stage, joins the download
 * and hashes the result itself. A mismatch deletes what was fetched, while other failures leave
 * the files in place. File work goes through rt::run_blocking, apart from the coroutine's own
 * steps.
 */
#include "tools/update/tool_download.h"

#include "core/runtime.h"
#include "engine/download.h"
#include "engine/files/state.h"
#include "engine/files/state_load.h"
#include "engine/files/verify.h"

#include <openssl/evp.h>
#include <sys/xattr.h>

#include <algorithm>
#include <chrono>

namespace tools_update {
namespace {

namespace fs = std::filesystem;

constexpr auto kPoll = std::chrono::milliseconds(150);

// The part and state files go with the target, or the next attempt could resume from rejected
// bytes. Errors are dropped, and a file that doesn't exist is not an error for fs::remove.
void remove_download(const fs::path& target) {
  std::error_code ec;
  fs::remove(target, ec);
  fs::remove(state::part_file_path(target), ec);
  fs::remove(state::state_file_path(target), ec);
}

std::string without_userinfo(std::string_view address) {
  const auto scheme_end = address.find("://");
  if (scheme_end == std::string_view::npos) return std::string(address);
  const auto authority = scheme_end + 3;
  const auto authority_end = address.find_first_of("/?#", authority);
  const auto at = address.substr(0, authority_end).rfind('@');
  if (at == std::string_view::npos || at < authority) return std::string(address);
  return std::string(address.substr(0, authority)) + std::string(address.substr(at + 1));
}

}  // namespace

// Takes just these four settings from `network`; whatever else the caller set there is left behind
// in favour of the defaults.
download::DownloadOptions http_options(const download::DownloadOptions& network) {
  auto options = download::default_options();
  options.user_agent = kToolUserAgent;
  options.dns = network.dns;
  options.adapter = network.adapter;
  options.proxy = network.proxy;
  options.hosts = network.hosts;
  return options;
}

// Eight bytes give sixteen hex digits. The same digest yields the same name again, which is how a
// later attempt finds the state file of an earlier one.
std::string download_name(std::string_view tool, const Digest& digest, std::string_view suffix) {
  return std::string(tool) + "-" + hex_lower(digest.data(), 8) + std::string(suffix);
}

asio::awaitable<std::expected<void, ToolUpdateError>> download_with_engine(rt::Runtime& runtime,
                                                                           ToolProgress* progress,
                                                                           std::string address, fs::path target,
                                                                           Digest digest,
                                                                           const download::DownloadOptions& options) {
  auto parsed = url::Url::parse(address);
  if (!parsed) co_return std::unexpected(ToolUpdateError::bad_release(std::string(parsed.error().message())));
  auto with_check = options;
  // Replaces a checksum the caller may have put in `options`.
  with_check.checksum = verify::Hash{verify::HashAlgo::Sha256, std::vector<std::uint8_t>(digest.begin(), digest.end())};

  // An unfinished download of the same address picks up where it stopped.
  const auto state_path = state::state_file_path(target);
  std::optional<download::DownloadHandle> handle;
  // The target's name can match while the address differs, so the saved address is compared in its
  // parsed form. A state file that doesn't load counts as a different address.
  const bool same_address = co_await rt::run_blocking(runtime, [&] {
    auto saved = state::load(state_path);
    return saved && saved->url.href() == parsed->href();
  });
  if (same_address) {
    auto resumed = co_await rt::run_blocking(
        runtime, [&] { return download::resume_from_state_file(runtime, state_path, {}, with_check); });
    // A failed resume is not reported; the empty handle leads to a fresh start below.
    if (resumed) handle = std::move(*resumed);
  }
  if (!handle) {
    download::DownloadRequest request{.target = download::TargetFile{target}, .headers = {}, .address = *parsed};
    handle = download::start(runtime, std::move(request), with_check);
  }

  for (;;) {
    const auto snapshot = download::snapshot(*handle);
    if (progress) {
      progress->done.store(snapshot.downloaded);
      progress->total.store(snapshot.size.value_or(0));
    }
    // Tested after the counters are stored, so the window also gets the figures of the final
    // stage.
    if (download::is_final(snapshot.stage)) break;
    co_await rt::sleep_for(kPoll);
  }
  auto outcome = co_await download::join(*handle);
  if (!outcome) {
    if (outcome.error().is<download::DownloadError::ChecksumMismatch>()) {
      co_await rt::run_blocking(runtime, [&] { remove_download(target); });
      co_return std::unexpected(ToolUpdateError::bad_checksum());
    }
    co_return std::unexpected(ToolUpdateError::other(outcome.error()));
  }
  // Hashes what is now on disk, independently of the engine's own check, before the caller may use
  // the file.
  auto hashed = co_await rt::run_blocking(runtime, [&] { return sha256_file(target); });
  if (!hashed) co_return std::unexpected(ToolUpdateError::disk(hashed.error()));
  if (*hashed != digest) {
    co_await rt::run_blocking(runtime, [&] { remove_download(target); });
    co_return std::unexpected(ToolUpdateError::bad_checksum());
  }
  co_return std::expected<void, ToolUpdateError>{};
}

std::expected<Digest, IoError> sha256_file(const fs::path& path) {
  auto digest = verify::file_digest(path, verify::HashAlgo::Sha256);
  if (!digest) return std::unexpected(digest.error());
  Digest out{};
  std::copy_n(digest->begin(), std::min<std::size_t>(digest->size(), out.size()), out.begin());
  return out;
}

// EVP_Digest writes 32 bytes for SHA-256, so Digest must have room for them.
Digest sha256_bytes(std::string_view bytes) {
  Digest out{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_sha256(), nullptr);
  return out;
}

void write_origin_mark(const fs::path& file, std::string_view address) {
  // Without a line break find_first_of gives npos, and substr then keeps the whole address.
  address = address.substr(0, address.find_first_of("\r\n"));
  const std::string value = without_userinfo(address);
  ::setxattr(file.c_str(), "user.xdg.origin.url", value.data(), value.size(), 0);
}

}  // namespace tools_update
