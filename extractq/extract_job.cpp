/*
 * Prepares and runs a single extraction, and disposes of the archive parts afterwards. run_job
 * turns a job into the reader's options, sizing the write limit from the parts on disk and the
 * free space, and blocks until the reader returns. Two environment variables can redirect the
 * 7-Zip lookup and the trash.
 */
#include "extractq/extract_job.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdlib>
#include <limits>

#include "core/ascii.h"
#include "engine/files/disk.h"
#include "extract/seven_zip.h"

namespace extractq {
namespace {

constexpr std::uint64_t kMinimumLimit = 21'474'836'480;  // 20 GiB
constexpr std::uint64_t kRoomMargin = 134'217'728;       // 128 MiB
constexpr std::uint64_t kMaxEntries = 100'000;
constexpr std::uint64_t kMaxDepth = 64;

}  // namespace

std::uint64_t write_limit(std::uint64_t parts_size, std::optional<std::uint64_t> free_space) {
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  // Dividing first keeps the product from wrapping. Parts of 1 GiB allow 200 GiB; parts of 10 MiB
  // allow 2000 MiB, which the next step raises to 20 GiB.
  std::uint64_t limit = parts_size > max / 200 ? max : parts_size * 200;
  limit = std::max(limit, kMinimumLimit);
  // Applied last, so free space overrides the 20 GiB minimum. The comparison keeps the unsigned
  // subtraction from wrapping below zero.
  if (free_space) limit = std::min(limit, *free_space > kRoomMargin ? *free_space - kRoomMargin : 0);
  return limit;
}

std::optional<std::filesystem::path> sevenzip_program() {
  if (const char* chosen = std::getenv("VORQ_TEST_7ZIP")) {
    const std::string value = chosen;
    if (value.empty() || ascii::lower(value) == "none") return std::nullopt;
    return std::filesystem::path(value);
  }
  return extract::external::find_7zip();
}

extract::Result<extract::ExtractOutcome> run_job(const ExtractJob& job, std::shared_ptr<const std::atomic<bool>> stop,
                                                 const OriginMarker& mark) {
  std::uint64_t size = 0;
  for (const auto& part : job.parts) {
    struct stat st {};
    // A part that can't be examined adds nothing to the size, and so can only lower the limit; the
    // reader reports the missing file itself.
    if (::stat(part.c_str(), &st) == 0) size += static_cast<std::uint64_t>(st.st_size);
  }
  extract::ExtractOptions options;
  options.destination = job.archive.parent_path();
  const auto volume = disk::free_space_for(options.destination);
  options.limit = write_limit(size, volume ? std::optional<std::uint64_t>(volume->free) : std::nullopt);
  options.password = job.password;
  options.seven_zip = sevenzip_program();
  options.sandbox = extract::external::find_bubblewrap();
  // Capturing by reference is enough because the options are used only during the call below,
  // while mark and job are still alive.
  if (mark) options.on_file = [&mark, &job](const std::filesystem::path& file) { mark(file, job); };
  options.max_entries = kMaxEntries;
  options.max_depth = kMaxDepth;
  options.stop = std::move(stop);
  options.subfolder = job.folder_choice;
  return extract::lib::extract(job.archive, options);
}

bool move_to_recycle_bin(const std::vector<std::filesystem::path>& parts) {
  // An empty value counts as unset here, whereas an empty VORQ_TEST_7ZIP means no 7-Zip.
  if (const char* folder = std::getenv("VORQ_TEST_TRASH_DIR"); folder != nullptr && *folder != '\0') {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return false;
    for (const auto& part : parts) {
      std::filesystem::rename(part, std::filesystem::path(folder) / part.filename(), ec);
      if (ec) return false;
    }
    return true;
  }
  for (const auto& part : parts) {
    GFile* file = g_file_new_for_path(part.c_str());
    GError* error = nullptr;
    const bool moved = g_file_trash(file, nullptr, &error);
    if (error != nullptr) g_error_free(error);
    g_object_unref(file);
    // Parts already in the trash stay there; nothing is moved back after a failure.
    if (!moved) return false;
  }
  return true;
}

}  // namespace extractq
