/*
 * Saves whole files by filling a temporary file in the target's folder, flushing it and renaming
 * it to the final name. write_replacing runs the steps in order: resolve_links walks to the real
 * file, split_target separates folder and name, write_temp produces the flushed temporary file,
 * and the rename is repeated while the target is locked. write_new shares write_temp but then
 * tries numbered names with a rename that refuses a taken one. A step that fails hands back an
 * IoError with its message already complete, so callers pass it on as it is. The atomic counter
 * for temporary names is the only global that changes here.
 */
#include "ipc/safe_save.h"

#include "ipc/internal/os_error.h"
#include "core/utf8.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using ipc::internal::last_os_error;
using ipc::internal::os_error_text;

namespace safe_save {
namespace {

constexpr std::string_view kUnchanged = "; the original file was not changed";
constexpr std::size_t kNameMax = 255;  // bytes of one file name on Linux file systems
constexpr std::size_t kTempNameChars = 64;

std::atomic<std::uint64_t> g_temp_counter{0};

std::error_code errc(std::errc e) { return std::make_error_code(e); }

// The category is checked first because numbers of other categories mean other things: 13 is
// EACCES only in these two. The generic one is accepted too, since errc() above produces it.
bool is_errno(const std::error_code& e, std::initializer_list<int> values) {
  if (e.category() != std::system_category() && e.category() != std::generic_category()) return false;
  for (int v : values) {
    if (e.value() == v) return true;
  }
  return false;
}

// With no earlier file there is no original to speak of, so the message gets no ending.
std::string_view suffix(bool existed) { return existed ? kUnchanged : std::string_view{}; }

// Writes all of `bytes`, repeating interrupted and short writes.
std::error_code write_all(int fd, std::string_view bytes) {
  // A short write just shortens the view: if 4096 of 10000 bytes are taken, the next round offers
  // the remaining 5904. Empty input succeeds without a call.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_os_error();
    }
    if (n == 0) return errc(std::errc::io_error);  // the device takes nothing more
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

std::expected<int, std::error_code> SystemFileOps::create_new(const fs::path& path) {
  for (;;) {
    // O_EXCL makes a taken name fail with EEXIST, even when it is a symbolic link; write_temp
    // relies on that error to move on to another name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) return fd;
    if (errno != EINTR) return std::unexpected(last_os_error());
  }
}

std::error_code SystemFileOps::sync(int fd) { return ::fsync(fd) == 0 ? std::error_code{} : last_os_error(); }

std::error_code SystemFileOps::rename(const fs::path& from, const fs::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code{} : last_os_error();
}

std::error_code SystemFileOps::remove(const fs::path& path) {
  return ::unlink(path.c_str()) == 0 ? std::error_code{} : last_os_error();
}

// Flushing the file does not flush the folder entry that names it, so a rename needs this second
// flush to last through a crash.
std::error_code SystemFileOps::sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return last_os_error();
  // The error is taken before close, which may overwrite errno.
  std::error_code result = ::fsync(fd) == 0 ? std::error_code{} : last_os_error();
  ::close(fd);
  return result;
}

bool is_locked_error(const std::error_code& error) { return is_errno(error, {EACCES, EPERM, EBUSY, ETXTBSY}); }

void sleep_ms(std::uint64_t ms) {
  if (ms == 0) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::expected<fs::path, IoError> resolve_links(const fs::path& path, bool* found) {
  if (found != nullptr) *found = false;
  fs::path current = path;
  for (int followed = 0;; ++followed) {
    // This also ends a cycle such as a -> b -> a. The look that finds the end counts as well, so a
    // chain of 39 links resolves and one of 40 is refused.
    if (followed >= kLinkLimit) {
      return std::unexpected(IoError{errc(std::errc::invalid_argument),
                                     "cannot save " + path.string() + ": too many levels of symbolic links"});
    }
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(current, ec);
    // A failed look-up ends the walk without an error and leaves `found` false; the steps that
    // follow work with the path as it stands. For a dangling link that path is the missing target,
    // so the save creates the target and keeps the link.
    if (ec || status.type() == fs::file_type::not_found || !fs::is_symlink(status)) {
      if (found != nullptr) *found = !ec && status.type() != fs::file_type::not_found;
      return current;
    }
    fs::path target = fs::read_symlink(current, ec);
    if (ec) return std::unexpected(IoError{ec, "cannot save " + path.string() + ": " + os_error_text(ec)});
    // A relative target counts from the link's own folder: /home/u/a pointing to ../b gives
    // /home/u/../b. The ".." is left in, because removing it as text could name another place when
    // u is itself a link.
    if (target.is_relative() && current.has_parent_path()) {
      current = current.parent_path() / target;
    } else {
      current = std::move(target);
    }
  }
}

std::expected<Target, IoError> split_target(const fs::path& shown, const fs::path& resolved) {
  // Trailing slashes and "/." ends name the same entry; a root, "." or ".." end names no file.
  std::string text = resolved.native();
  // Repeats because each cut can expose another ending: "/a/b/./" loses the slash, then "/.", and
  // becomes "/a/b", which splits into folder "/a" and name "b". The size checks keep a lone "/"
  // whole, so that it is refused below for its empty name.
  const auto trim = [&] {
    for (;;) {
      while (text.size() > 1 && text.back() == '/') text.pop_back();
      if (text.size() > 2 && text.ends_with("/.")) {
        text.resize(text.size() - 2);
        continue;
      }
      return;
    }
  };
  trim();
  const std::size_t slash = text.rfind('/');
  const std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    return std::unexpected(IoError{errc(std::errc::invalid_argument), shown.string() + ": not a file path"});
  }
  Target out;
  if (slash == std::string::npos) {
    out.folder = ".";
  } else if (slash == 0) {
    out.folder = "/";
  } else {
    out.folder = text.substr(0, slash);
  }
  // This converted name only goes into the temporary name; the final rename uses the resolved path
  // with its original bytes.
  out.file_name = utf8::lossy(name);
  return out;
}

// The pid separates processes and the counter separates calls within one. Relaxed order is enough,
// as only the uniqueness of the number matters.
std::string temp_name(std::string_view file_name) {
  const std::uint64_t n = g_temp_counter.fetch_add(1, std::memory_order_relaxed);
  const std::string tail = "." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".zaro_tmp";
  // The 1 is the leading dot. With pid 1234 and counter 0 the tail takes 16 bytes, leaving 238; 64
  // characters of four bytes would need 256, so such a name is cut to 59 characters.
  const std::size_t room = kNameMax - 1 - tail.size();
  return "." + std::string(utf8::prefix(file_name, kTempNameChars, room)) + tail;
}

// Words a failure to create or fill the temporary file, which is why a permission error here is
// blamed on the folder. A full disk reads "cannot save /d/x: the disk is full (No space left on
// device (os error 28))", plus the ending when a file existed.
IoError write_error(const fs::path& shown, const fs::path& folder, const std::error_code& error, bool existed) {
  const std::string head = "cannot save " + shown.string();
  const std::string why = os_error_text(error);
  const std::string_view tail = suffix(existed);
  std::string message;
  if (is_errno(error, {ENOENT})) {
    message = head + ": the folder " + folder.string() + " does not exist (" + why + ")";
  } else if (is_errno(error, {EACCES, EPERM, EROFS})) {
    message = head + ": the folder " + folder.string() + " is not writable (" + why + ")";
  } else if (is_errno(error, {EEXIST})) {
    message = head + ": the file already exists";
  } else if (is_errno(error, {ENOSPC, EDQUOT})) {
    message = head + ": the disk is full (" + why + ")";
  } else {
    message = head + ": " + why;
  }
  message += tail;
  return IoError{error, std::move(message)};
}

// Words a failure of the last step, the rename; the same EACCES or EPERM that write_error blames
// on the folder is put down to the file here.
IoError replace_error(const fs::path& shown, const std::error_code& error, bool existed) {
  const std::string head = "cannot save " + shown.string();
  const std::string why = os_error_text(error);
  std::string message;
  if (is_errno(error, {EXDEV})) {
    message = head + ": the temporary file is on a different volume than the destination (" + why + ")";
  } else if (is_errno(error, {EACCES, EPERM})) {
    message = head + ": the file is locked or read-only (" + why + ")";
  } else {
    message = head + ": " + why;
  }
  message += suffix(existed);
  return IoError{error, std::move(message)};
}

namespace {

// The content in a fresh temporary file of `folder`, flushed; the file removed again when it could
// not be written whole.
std::expected<fs::path, IoError> write_temp(SaveFileOps& ops, const fs::path& folder, std::string_view file_name,
                                            const fs::path& shown, const ContentWriter& content, bool existed) {
  fs::path temp;
  int fd = -1;
  // Only a taken name leads to another try, and temp_name gives a new one each time. Other errors
  // return at once.
  for (int attempt = 0; attempt < kTempNameAttempts && fd < 0; ++attempt) {
    fs::path candidate = folder / temp_name(file_name);
    auto created = ops.create_new(candidate);
    if (created) {
      fd = *created;
      temp = std::move(candidate);
    } else if (created.error() != std::errc::file_exists) {
      return std::unexpected(write_error(shown, folder, created.error(), existed));
    }
  }
  if (fd < 0) {
    return std::unexpected(IoError{errc(std::errc::file_exists), folder.string() + ": could not create a temporary file"});
  }
  std::error_code failed = content([fd](std::string_view piece) { return write_all(fd, piece); });
  // The flush has to come before the caller's rename; otherwise a crash could leave the final name
  // on a file whose content never reached the disk.
  if (!failed) failed = ops.sync(fd);
  ::close(fd);
  if (failed) {
    // The result of the removal is ignored, so the caller sees the error that stopped the save.
    ops.remove(temp);
    return std::unexpected(write_error(shown, folder, failed, existed));
  }
  return temp;
}

// Gives `from` the name `to` unless something has that name already (file_exists then). A file
// system that cannot rename so is given a second link, and the first is removed.
std::error_code rename_no_replace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  // These two say that the file system or the kernel does not support the flag. Any other error, a
  // taken name included, is the real answer and is returned.
  if (errno != EINVAL && errno != ENOSYS) return last_os_error();
  // link fails with EEXIST when the name is taken, so this way replaces nothing either.
  if (::link(from.c_str(), to.c_str()) != 0) return last_os_error();
  (void)::unlink(from.c_str());
  return {};
}

// The whole content in one piece.
ContentWriter whole(std::string_view bytes) {
  // Captures the view and not the bytes, so the caller's buffer must outlive the writer.
  return [bytes](const PutBytes& put) { return put(bytes); };
}

}  // namespace

std::expected<void, IoError> write_replacing(SaveFileOps& ops, ReplaceRetry retry, const fs::path& path,
                                             std::string_view bytes) {
  return write_replacing(ops, retry, path, whole(bytes));
}

std::expected<void, IoError> write_replacing(SaveFileOps& ops, ReplaceRetry retry, const fs::path& path,
                                             const ContentWriter& content) {
  // Whether the file is there comes with the walk along its links: no second look-up of a name
  // that is usually missing (a first save) in a folder that other writers may hold.
  bool existed = false;
  auto resolved = resolve_links(path, &existed);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  auto target = split_target(path, *resolved);
  if (!target) return std::unexpected(std::move(target.error()));

  // The temporary file goes beside the resolved target, not beside the link that led there: a
  // rename cannot cross file systems, and the link itself stays in place.
  auto temp = write_temp(ops, target->folder, target->file_name, path, content, existed);
  if (!temp) return std::unexpected(std::move(temp.error()));

  std::error_code failed;
  // With the defaults the pauses are 10, 20, 40, 80, 160, 200 and 200 ms, 710 ms in all, around
  // eight tries.
  std::uint64_t pause = std::min<std::uint64_t>(retry.first_pause_ms, kPauseCapMs);
  std::uint32_t retries_left = retry.retries;
  for (;;) {
    failed = ops.rename(*temp, *resolved);
    if (!failed) {
      // The result is not looked at: the new content already has its name by now, so the save
      // counts as done.
      ops.sync_folder(target->folder);
      return {};
    }
    if (!is_locked_error(failed) || retries_left == 0) break;
    --retries_left;
    sleep_ms(pause);
    pause = std::min<std::uint64_t>(pause * 2, kPauseCapMs);
  }
  ops.remove(*temp);
  return std::unexpected(replace_error(path, failed, existed));
}

std::expected<fs::path, IoError> write_new(SaveFileOps& ops, const fs::path& folder, std::string_view stem,
                                           std::string_view extension, std::string_view bytes) {
  const auto name = [&](int n) {
    return std::string(stem) + (n == 1 ? std::string() : "-" + std::to_string(n)) + std::string(extension);
  };
  const fs::path shown = folder / name(1);
  // The content is written once, before any name is tried; the loop only renames. Errors show the
  // first name, whichever number was reached.
  auto temp = write_temp(ops, folder, utf8::lossy(shown.filename().string()), shown, whole(bytes), false);
  if (!temp) return std::unexpected(std::move(temp.error()));
  for (int n = 1; n <= kFreeNameAttempts; ++n) {
    fs::path path = folder / name(n);
    // The rename itself is the test for a free name, so no other writer can take it between a
    // check and its use. With "log" and ".txt" the order is log.txt, log-2.txt, log-3.txt.
    const std::error_code failed = rename_no_replace(*temp, path);
    if (!failed) {
      ops.sync_folder(folder);
      return path;
    }
    if (failed != std::errc::file_exists) {
      ops.remove(*temp);
      return std::unexpected(replace_error(shown, failed, false));
    }
  }
  ops.remove(*temp);
  return std::unexpected(IoError{errc(std::errc::file_exists),
                                 "cannot save " + shown.string() + ": every name up to -" +
                                     std::to_string(kFreeNameAttempts) + " is taken"});
}

}  // namespace safe_save

namespace ipc {

std::expected<void, IoError> save_file(const std::filesystem::path& path, std::string_view bytes) {
  // SystemFileOps holds no state, so each call can make its own.
  safe_save::SystemFileOps ops;
  return safe_save::write_replacing(ops, safe_save::ReplaceRetry{}, path, bytes);
}

std::expected<void, IoError> write_file_safely(const std::filesystem::path& path, std::string_view bytes) {
  safe_save::SystemFileOps ops;
  return safe_save::write_replacing(ops, safe_save::ReplaceRetry{}, path, bytes);
}

std::expected<std::filesystem::path, IoError> save_new_file(const std::filesystem::path& folder, std::string_view stem,
                                                            std::string_view extension, std::string_view bytes) {
  safe_save::SystemFileOps ops;
  return safe_save::write_new(ops, folder, stem, extension, bytes);
}

}  // namespace ipc
