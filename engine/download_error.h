#pragma once
// The engine's one error type. Every failure of a download, from the first request to the final
// rename, is one DownloadError; its user text is made only by download::display_error. Foreign
// errors are converted once, at the edge: file-system errors by disk::error_from_io, HTTP-client
// errors by download::wrap_client_error. Values are cheap to copy (inner errors are shared) and
// may be passed between threads.

#include "core/io_error.h"
#include "engine/net/adapter_error.h"
#include "engine/refusal.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <variant>
#include <vector>

namespace download {

// An HTTP-client failure as the engine sees it: where it happened, whether a time-out lies
// anywhere in it, and its chain of causes (outermost first; the last is the lowest-level reason).
struct ClientError {
  enum class Stage : std::uint8_t {
    Other,
    Connect,   // the connection (or name lookup, proxy, TLS handshake) could not be made
    Request,   // while sending the request or waiting for the answer's head
    Body,      // while reading the answer's body
    Decode,    // while decoding the answer's body (not retried)
    Redirect,  // too many redirects
    RedirectRefused,  // a rule would not follow the redirect; the cause says why
  };
  Stage stage = Stage::Other;
  bool timeout = false;
  std::string text;
  std::vector<std::string> causes;
  // The proxy's host and port when the connection that could not be made was the proxy's.
  std::string proxy;
  // With `proxy`: the status of the proxy's own answer refusing the request (its error page, not
  // the server's answer passed on); 0 when the proxy could not be reached.
  std::uint16_t proxy_status = 0;
};

enum class NetKind : std::uint8_t { Connect = 0, Timeout = 1, Lost = 2, Tls = 3 };

class DownloadError {
 public:
  struct Http {
    std::shared_ptr<const ClientError> error;
  };
  struct Status {
    std::uint16_t status = 0;
    // A 401's login schemes as the server named them, "Digest" or "Digest, Basic"; empty when it
    // named none (and for other statuses).
    std::string login{};
  };
  struct BotCheck {};
  struct Throttled {  // 429 or 503
    std::uint16_t status = 0;
    std::optional<std::chrono::milliseconds> wait;  // from Retry-After
  };
  struct BadRange {
    std::string text;
  };
  struct ShortBody {};
  struct FileChanged {};
  struct NoRanges {};
  struct BadState {
    std::string text;
  };
  struct Io {
    std::shared_ptr<const IoError> error;
  };
  struct NoSpace {
    std::uint64_t needed = 0;
    std::uint64_t free = 0;
  };
  struct DiskFull {
    std::filesystem::path folder{};  // where the write found no room; empty when not known
  };
  struct TooBigForDrive {
    std::uint64_t size = 0;
    std::string file_system;
  };
  struct Cancelled {};
  struct Adapter {
    net::AdapterError error;
  };
  struct InUse {
    std::filesystem::path path;
  };
  struct DestinationUnavailable {
    std::filesystem::path path;  // the folder
  };
  struct DriveGone {};
  struct PathTooLong {
    std::filesystem::path path;
  };
  struct GotWebPage {};
  struct RangesUnavailable {};
  struct LinkExpired {};
  struct SlowConnection {};
  struct ChecksumMismatch {
    std::string_view algorithm{};  // display name, static ("SHA-256")
  };
  struct FtpReply {
    std::uint32_t code = 0;
    std::string text;
  };
  struct Net {
    NetKind kind = NetKind::Connect;
    std::string cause;
  };
  struct Refused {
    Refusal refusal;
  };
  struct NoCertificates {};

  // The order is the variant's tag, stable across the system.
  using Variant = std::variant<Http, Status, BotCheck, Throttled, BadRange, ShortBody, FileChanged, NoRanges, BadState,
                               Io, NoSpace, DiskFull, TooBigForDrive, Cancelled, Adapter, InUse,
                               DestinationUnavailable, DriveGone, PathTooLong, GotWebPage, RangesUnavailable,
                               LinkExpired, SlowConnection, ChecksumMismatch, FtpReply, Net, Refused, NoCertificates>;

  enum class Kind : std::uint8_t {
    Http, Status, BotCheck, Throttled, BadRange, ShortBody, FileChanged, NoRanges, BadState, Io, NoSpace, DiskFull,
    TooBigForDrive, Cancelled, Adapter, InUse, DestinationUnavailable, DriveGone, PathTooLong, GotWebPage,
    RangesUnavailable, LinkExpired, SlowConnection, ChecksumMismatch, FtpReply, Net, Refused, NoCertificates,
  };

  template <class V>
    requires std::is_constructible_v<Variant, V&&> && (!std::is_same_v<std::remove_cvref_t<V>, DownloadError>)
  DownloadError(V&& v) : value_(std::forward<V>(v)) {}  // NOLINT: implicit from each variant
  // Copied, moved and destroyed out of line: each is a visit over all the kinds, which every unit
  // that merely includes this header through an inline function would otherwise instantiate.
  DownloadError(const DownloadError& other);
  DownloadError(DownloadError&& other) noexcept;
  DownloadError& operator=(const DownloadError& other);
  DownloadError& operator=(DownloadError&& other) noexcept;
  ~DownloadError();

  [[nodiscard]] Kind kind() const { return static_cast<Kind>(value_.index()); }
  [[nodiscard]] const Variant& variant() const { return value_; }
  template <class V>
  [[nodiscard]] bool is() const { return std::holds_alternative<V>(value_); }
  template <class V>
  [[nodiscard]] const V* get_if() const { return std::get_if<V>(&value_); }

 private:
  Variant value_;
};

static_assert(std::variant_size_v<DownloadError::Variant> == 28);

template <class T>
using Result = std::expected<T, DownloadError>;

// The error's English text for users.
[[nodiscard]] std::string display_error(const DownloadError& error);
// "1023 bytes", "1.00 KB", "10.0 KB", "100 KB", "4.00 GB" (units of 1024, up to PB).
[[nodiscard]] std::string size_text(std::uint64_t bytes);
// NoCertificates when the chain says the system has no trusted certificates, else Http.
[[nodiscard]] DownloadError wrap_client_error(ClientError error);
// Removes the " (os error N)" ending of a system error text, trims it and drops final dots.
[[nodiscard]] std::string strip_os_error_code(std::string_view text);
// The text of a NetKind alone: "cannot connect to the server"...
[[nodiscard]] std::string_view net_kind_text(NetKind kind);

}  // namespace download

namespace disk {

// DriveGone when the drive or share went away, DiskFull for a full disk or an exhausted quota
// (naming the folder of `path` in the forms given one), else Io with the error.
[[nodiscard]] download::DownloadError error_from_io(IoError error);
// A raw system error: its text is the system's message with " (os error N)".
[[nodiscard]] download::DownloadError error_from_io(std::error_code error);
// The same, its text naming what was done to which file: "cannot {action} {path}: {system text}".
[[nodiscard]] download::DownloadError error_from_io(std::error_code error, std::string_view action,
                                                    const std::filesystem::path& path);
// The IoError of a raw system error: "{system text} (os error N)".
[[nodiscard]] IoError io_error_from_code(std::error_code error);

}  // namespace disk
