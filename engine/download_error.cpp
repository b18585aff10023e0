/*
 * Sorts raw client and disk errors into DownloadError alternatives and gives each alternative its
 * one-line text. wrap_client_error and the disk::error_from_io overloads do the sorting, where the
 * cause is still known; display_error later writes the text from what the alternative carries.
 * strip_os_error_code serves both sides, so that system error numbers stay out of the shown text.
 * The functions keep no state.
 */
#include "engine/download_error.h"

#include "engine/files/disk.h"
#include "engine/files/internal/unicode.h"

#include <fmt/format.h>

#include <cerrno>

namespace download {
namespace {

// Both the text shown to the user and the mark wrap_client_error searches for. Code that reports
// this case through a ClientError must use exactly these words, or the error ends up as a plain
// Http one.
constexpr std::string_view kNoCertificates =
    "this system has no trusted certificates to check the server with (install the ca-certificates package)";

// For display only: a path's bytes need not be valid text, and the lossy form may no longer name
// the same file.
std::string shown(const std::filesystem::path& path) { return unicode::lossy(path.native()); }

// The order of the tests decides the text: a timeout comes first, so one that happens while
// connecting, even to a proxy, reads as a timeout. Among the connect errors, a proxy that answered
// with a status comes before one that could not be reached, and the server is named only when no
// proxy is set.
std::string client_error_text(const ClientError& e) {
  using Stage = ClientError::Stage;
  std::string base;
  if (e.timeout) {
    base = "the server did not answer in time";
  } else if (e.stage == Stage::Connect && !e.proxy.empty() && e.proxy_status != 0) {
    // Returns without a cause, as the proxy's status is already the reason.
    return fmt::format("the proxy {} refused the request ({})", e.proxy, e.proxy_status);
  } else if (e.stage == Stage::Connect && !e.proxy.empty()) {
    base = "cannot connect to the proxy " + e.proxy;
  } else if (e.stage == Stage::Connect) {
    base = "cannot connect to the server";
  } else if (e.stage == Stage::Body || e.stage == Stage::Decode) {
    base = "the connection was lost while receiving data";
  } else if (e.stage == Stage::Redirect) {
    base = "too many redirects";
  } else if (e.stage == Stage::RedirectRefused) {
    base = "the redirect was refused";
  } else {
    base = "network error";
  }
  if (e.causes.empty()) return base;
  // Only the lowest cause is shown; one that holds an address is left out entirely.
  const std::string detail = strip_os_error_code(e.causes.back());
  // A detail that is empty after stripping would leave bare parentheses. With the last cause
  // "Connection refused (os error 111)" a failed connect reads "cannot connect to the server
  // (Connection refused)".
  if (detail.empty() || detail.find("://") != std::string::npos) return base;
  return base + " (" + detail + ")";
}

// Depends on the template parameter, so the static_assert that uses it fails only when its branch
// is really instantiated.
template <class>
inline constexpr bool kAlwaysFalse = false;

}  // namespace

std::string_view net_kind_text(NetKind kind) {
  switch (kind) {
    case NetKind::Connect: return "cannot connect to the server";
    case NetKind::Timeout: return "the server did not answer in time";
    case NetKind::Lost: return "the connection was lost while receiving data";
    case NetKind::Tls: return "the secure connection failed";
  }
  // Reached only by a value outside the kinds above.
  return "network error";
}

// The branches are chosen at compile time by the exact alternative, so a new alternative in
// DownloadError does not compile until it has a branch here.
std::string display_error(const DownloadError& error) {
  using E = DownloadError;
  return std::visit(
      [](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, E::Http>) {
          // The shared error may be null, which still has to give a text.
          return e.error ? client_error_text(*e.error) : "network error";
        } else if constexpr (std::is_same_v<T, E::Status>) {
          if (!e.login.empty()) return fmt::format("server answered {}; it asks for a login ({})", e.status, e.login);
          return fmt::format("server answered {}", e.status);
        } else if constexpr (std::is_same_v<T, E::BotCheck>) {
          return "the site's bot check refused the download";
        } else if constexpr (std::is_same_v<T, E::Throttled>) {
          return fmt::format("server busy ({})", e.status);
        } else if constexpr (std::is_same_v<T, E::BadRange>) {
          return "server sent an unexpected range: " + e.text;
        } else if constexpr (std::is_same_v<T, E::ShortBody>) {
          return "connection closed before the segment was complete";
        } else if constexpr (std::is_same_v<T, E::FileChanged>) {
          return "the file changed on the server";
        } else if constexpr (std::is_same_v<T, E::NoRanges>) {
          return "the server does not support ranges";
        } else if constexpr (std::is_same_v<T, E::BadState>) {
          return "cannot resume: " + e.text;
        } else if constexpr (std::is_same_v<T, E::Io>) {
          if (!e.error) return "disk: unknown error";
          // The message is preferred because it can name the action and the path; the code's own
          // text stands in when there is none.
          return "disk: " + (e.error->message.empty() ? e.error->code.message() : e.error->message);
        } else if constexpr (std::is_same_v<T, E::NoSpace>) {
          return "not enough disk space: " + size_text(e.needed) + " needed, " + size_text(e.free) + " free (the last " +
                 size_text(disk::kRoomMargin) + " of a drive are kept free)";
        } else if constexpr (std::is_same_v<T, E::DiskFull>) {
          // The folder is known only when the error was made with a path; error_from_io without
          // one leaves it empty.
          if (e.folder.empty()) return "the disk is full";
          return "the disk is full: no room left in " + shown(e.folder);
        } else if constexpr (std::is_same_v<T, E::TooBigForDrive>) {
          return size_text(e.size) + " is too big for this " + e.file_system + " drive (files up to 4 GB)";
        } else if constexpr (std::is_same_v<T, E::Cancelled>) {
          return "cancelled";
        } else if constexpr (std::is_same_v<T, E::Adapter>) {
          return net::display_adapter_error(e.error);
        } else if constexpr (std::is_same_v<T, E::InUse>) {
          return "already being downloaded: " + shown(e.path);
        } else if constexpr (std::is_same_v<T, E::DestinationUnavailable>) {
          return "the folder " + shown(e.path) + " is not available (drive removed or network share offline?)";
        } else if constexpr (std::is_same_v<T, E::DriveGone>) {
          return "the drive or network share is no longer available";
        } else if constexpr (std::is_same_v<T, E::PathTooLong>) {
          return "the path or one of its names is too long for the file system: " + shown(e.path);
        } else if constexpr (std::is_same_v<T, E::GotWebPage>) {
          return "the server sent a web page instead of the file (sign-in needed or the link expired?)";
        } else if constexpr (std::is_same_v<T, E::RangesUnavailable>) {
          return "the server did not send the requested part";
        } else if constexpr (std::is_same_v<T, E::LinkExpired>) {
          return "the download link has expired (refresh the download address)";
        } else if constexpr (std::is_same_v<T, E::SlowConnection>) {
          return "much slower than the other connections; reconnecting";
        } else if constexpr (std::is_same_v<T, E::ChecksumMismatch>) {
          return "the file's " + std::string(e.algorithm) + " checksum doesn't match (the data is kept; redownload it)";
        } else if constexpr (std::is_same_v<T, E::FtpReply>) {
          return fmt::format("the FTP server answered {} {}", e.code, e.text);
        } else if constexpr (std::is_same_v<T, E::Net>) {
          if (e.cause.empty()) return std::string(net_kind_text(e.kind));
          return std::string(net_kind_text(e.kind)) + " (" + e.cause + ")";
        } else if constexpr (std::is_same_v<T, E::Refused>) {
          return display_refusal(e.refusal);
        } else if constexpr (std::is_same_v<T, E::NoCertificates>) {
          return std::string(kNoCertificates);
        } else {
          static_assert(kAlwaysFalse<T>, "every variant has a text");
        }
      },
      error.variant());
}

// Units are steps of 1024, with fewer decimals as the number grows: 1536 gives "1.50 KB", 20480
// gives "20.0 KB" and 314572800 gives "300 MB".
std::string size_text(std::uint64_t bytes) {
  if (bytes < 1024) return fmt::format("{} bytes", bytes);
  constexpr std::string_view kUnits[] = {"KB", "MB", "GB", "TB", "PB"};
  double x = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  // Stops at the last unit, so the index stays inside kUnits; 2^60 bytes therefore read "1024 PB".
  while (x >= 1024.0 && unit + 1 < std::size(kUnits)) {
    x /= 1024.0;
    ++unit;
  }
  if (x < 10.0) return fmt::format("{:.2f} {}", x, kUnits[unit]);
  if (x < 100.0) return fmt::format("{:.1f} {}", x, kUnits[unit]);
  return fmt::format("{:.0f} {}", x, kUnits[unit]);
}

DownloadError::DownloadError(const DownloadError& other) = default;
// Being noexcept lets containers such as std::vector move errors instead of copying them when they
// grow.
DownloadError::DownloadError(DownloadError&& other) noexcept = default;
DownloadError& DownloadError::operator=(const DownloadError& other) = default;
DownloadError& DownloadError::operator=(DownloadError&& other) noexcept = default;
DownloadError::~DownloadError() = default;

// Missing certificates are recognized by text alone, in the error's own text or in any of its
// causes, as the message may sit at any depth.
DownloadError wrap_client_error(ClientError error) {
  auto holds = [](const std::string& t) { return t.find(kNoCertificates) != std::string::npos; };
  if (holds(error.text)) return DownloadError::NoCertificates{};
  for (const auto& cause : error.causes) {
    if (holds(cause)) return DownloadError::NoCertificates{};
  }
  // Copies of the DownloadError share this one ClientError, which is const and so cannot change
  // under them.
  return DownloadError::Http{std::make_shared<const ClientError>(std::move(error))};
}

// "No space left on device (os error 28)" becomes "No space left on device". The mark is cut only
// when the text ends with a parenthesis, and from its last occurrence, so earlier parts stay.
// Spaces at the ends and closing dots go too, which lets callers put the result inside a longer
// sentence.
std::string strip_os_error_code(std::string_view text) {
  constexpr std::string_view kMark = " (os error ";
  if (!text.empty() && text.back() == ')') {
    const auto at = text.rfind(kMark);
    if (at != std::string_view::npos) text = text.substr(0, at);
  }
  text = unicode::trim(text);
  while (!text.empty() && text.back() == '.') text.remove_suffix(1);
  return std::string(text);
}

}  // namespace download

namespace disk {
namespace {

// The errno values compared below mean something only in these two categories; another library's
// category may use the same numbers for other errors.
bool is_system_error(const std::error_code& ec) {
  return ec.category() == std::system_category() || ec.category() == std::generic_category();
}

// The drive or share under a file went away: a removed device, an unmounted medium, a stale
// network handle, or a network file system whose server is gone.
bool is_drive_gone(const std::error_code& ec) {
  if (!is_system_error(ec)) return false;
  switch (ec.value()) {
    case ENODEV: case ENXIO: case ENOMEDIUM: case ESTALE: case ENOTCONN: case EHOSTDOWN:
      return true;
    default:
      return false;
  }
}

bool is_full(const std::error_code& ec) {
  // A used-up quota counts as a full disk, even if the drive itself still has room.
  return is_system_error(ec) && (ec.value() == ENOSPC || ec.value() == EDQUOT);
}

}  // namespace

// The number is added in the form that strip_os_error_code removes again.
IoError io_error_from_code(std::error_code error) {
  return IoError{error, fmt::format("{} (os error {})", error.message(), error.value())};
}

// The code decides before the message does: a lost drive or a full disk gets its own alternative
// and the message is dropped. Any other error keeps its message in an Io, shared between copies.
download::DownloadError error_from_io(IoError error) {
  if (is_drive_gone(error.code)) return download::DownloadError::DriveGone{};
  if (is_full(error.code)) return download::DownloadError::DiskFull{};
  return download::DownloadError::Io{std::make_shared<const IoError>(std::move(error))};
}

download::DownloadError error_from_io(std::error_code error) { return error_from_io(io_error_from_code(error)); }

// A full disk is handled here first because the path is at hand and its folder can be named; the
// overload below would leave the folder empty. For the action "write", the path /a/b and EACCES,
// the message is "cannot write /a/b: Permission denied", and display_error puts "disk: " before
// it.
download::DownloadError error_from_io(std::error_code error, std::string_view action, const std::filesystem::path& path) {
  if (is_full(error) && !is_drive_gone(error)) return download::DownloadError::DiskFull{.folder = path.parent_path()};
  return error_from_io(IoError{error, fmt::format("cannot {} {}: {}", action, download::shown(path),
                                                  download::strip_os_error_code(error.message()))});
}

}  // namespace disk
