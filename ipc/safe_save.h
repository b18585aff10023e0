#pragma once
// Whole-file saves that a reader never sees half done: the content goes into a fresh temporary file
// beside the target (".<name>.<pid>-<n>.zaro_tmp", mode 0600), is flushed, and replaces the target
// by one rename; the folder is flushed after. A failed save leaves the old file as it was. Every
// failure message begins "cannot save " (or names the folder) and is shown or logged unchanged.

#include "core/io_error.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace ipc {

// Each blocks the calling thread (up to ~0.7 s of back-off while the target is locked) and may run
// on any thread; saves of one file from several threads are ordered by the caller.
std::expected<void, IoError> save_file(const std::filesystem::path& path, std::string_view bytes);
std::expected<void, IoError> write_file_safely(const std::filesystem::path& path, std::string_view bytes);
// A new file in `folder` written the same way, under the first free one of "<stem><extension>",
// "<stem>-2<extension>" … "<stem>-999<extension>": the name appears only with the whole content,
// and no file that is there is replaced. Gives the path it took.
std::expected<std::filesystem::path, IoError> save_new_file(const std::filesystem::path& folder, std::string_view stem,
                                                            std::string_view extension, std::string_view bytes);

}  // namespace ipc

namespace safe_save {

// Back-off of the final rename: first pause, then doubled up to kPauseCapMs; `retries` more tries.
struct ReplaceRetry {
  std::uint32_t first_pause_ms = 10;
  std::uint32_t retries = 7;
};
inline constexpr std::uint32_t kPauseCapMs = 200;
inline constexpr int kTempNameAttempts = 8;
inline constexpr int kLinkLimit = 40;
inline constexpr int kFreeNameAttempts = 999;

// The file operations the routine goes through; tests replace single ones to stage failures.
// Errors are errno values in std::system_category.
class SaveFileOps {
 public:
  virtual ~SaveFileOps() = default;
  // Opens a new file for writing (mode 0600, never through a link); file_exists when it is there.
  virtual std::expected<int, std::error_code> create_new(const std::filesystem::path& path) = 0;
  virtual std::error_code sync(int fd) = 0;
  // Replaces an existing `to` in one step.
  virtual std::error_code rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  virtual std::error_code remove(const std::filesystem::path& path) = 0;
  virtual std::error_code sync_folder(const std::filesystem::path& folder) = 0;
};

class SystemFileOps : public SaveFileOps {
 public:
  std::expected<int, std::error_code> create_new(const std::filesystem::path& path) override;
  std::error_code sync(int fd) override;
  std::error_code rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  std::error_code remove(const std::filesystem::path& path) override;
  std::error_code sync_folder(const std::filesystem::path& folder) override;
};

// The routine behind both entry points. The fd from create_new is closed here.
std::expected<void, IoError> write_replacing(SaveFileOps& ops, ReplaceRetry retry,
                                             const std::filesystem::path& path, std::string_view bytes);
// Content given piece by piece: the writer hands each piece to `put` and stops at the first error
// it returns, which it gives back (or one of its own); a long content never stands whole in memory.
using PutBytes = std::function<std::error_code(std::string_view)>;
using ContentWriter = std::function<std::error_code(const PutBytes& put)>;
// The same routine for such content: the temporary file is removed when the writer fails.
std::expected<void, IoError> write_replacing(SaveFileOps& ops, ReplaceRetry retry,
                                             const std::filesystem::path& path, const ContentWriter& content);

// The routine behind save_new_file.
std::expected<std::filesystem::path, IoError> write_new(SaveFileOps& ops, const std::filesystem::path& folder,
                                                        std::string_view stem, std::string_view extension,
                                                        std::string_view bytes);

// True for the errors of a target that is in use or read-only (EACCES, EPERM, EBUSY, ETXTBSY).
bool is_locked_error(const std::error_code& error);
inline bool is_locked_error(const IoError& error) { return is_locked_error(error.code); }
// Blocks the calling thread; 0 returns at once.
void sleep_ms(std::uint64_t ms);

// Pieces of the routine, public for tests.
// The end of the link chain that starts at `path` (the path itself when it is no link); `found`,
// when given, says whether something is there at that end.
std::expected<std::filesystem::path, IoError> resolve_links(const std::filesystem::path& path,
                                                            bool* found = nullptr);
struct Target {
  std::filesystem::path folder;  // "." for a bare file name
  std::string file_name;         // UTF-8; invalid sequences became U+FFFD
};
std::expected<Target, IoError> split_target(const std::filesystem::path& shown,
                                            const std::filesystem::path& resolved);
// ".{first 64 characters of the name}.{pid}-{counter}.zaro_tmp", the name cut further (at a
// character boundary) when the whole would pass 255 bytes. Takes the next counter value.
std::string temp_name(std::string_view file_name);
IoError write_error(const std::filesystem::path& shown, const std::filesystem::path& folder,
                    const std::error_code& error, bool existed);
IoError replace_error(const std::filesystem::path& shown, const std::error_code& error, bool existed);

}  // namespace safe_save
