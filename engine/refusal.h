#pragma once
// Why a file host or a debrid service refused to give a file: the payload of DownloadError's
// Refused, whose text is download::display_refusal.

#include <cstdint>
#include <string>
#include <variant>

namespace download {

// A debrid service's fault, in this fixed order.
enum class DebridErrorKind : std::uint8_t {
  SignIn,
  NeedsApproval,
  AccountBlocked,
  NotPremium,
  HostDown,
  LimitReached,
  TooManyActive,
  IpRefused,
  FileUnavailable,
  FileRefused,
  PasswordNeeded,
  TooManyRequests,  // carries wait_seconds
  ServiceDown,
  TorrentUnavailable,
  UnsafeName,  // carries text
  Other,       // carries text, shown as it is
};

struct DebridFault {
  DebridErrorKind kind = DebridErrorKind::Other;
  std::uint64_t wait_seconds = 0;
  std::string text;
};

[[nodiscard]] std::string display_debrid_fault(const DebridFault& fault);

struct Refusal {
  struct Service {  // "{service}: {fault}"
    std::string service;
    DebridFault fault{};
  };
  struct Drive {  // Google Drive's own message from its page
    std::string message;
  };
  struct SignIn {};
  struct NoAccess {};
  struct Folder {};
  std::variant<Service, Drive, SignIn, NoAccess, Folder> value;
};

[[nodiscard]] std::string display_refusal(const Refusal& refusal);

}  // namespace download
