#pragma once
// The tell-a-friend window's state and words: the recommendation with the product's web address,
// the mail address that carries it, and whether the desktop has a mail program for it.

#include <optional>
#include <string>
#include <string_view>

namespace help {

struct TellFriendWindow {
  struct Status {
    std::string text;
    bool failure = false;
    bool operator==(const Status&) const = default;
  };
  std::optional<Status> status;  // the last Copy's or Email's outcome
};

// "I download with Zaro Download: ..." in the UI language, with the web site's address.
[[nodiscard]] std::string recommendation();
// "mailto:?subject=...&body=...", both form-encoded with blanks as %20 (a plus sign as %2B). Pure.
[[nodiscard]] std::string mail_address(std::string_view subject, std::string_view body);
// Whether the desktop names a program for mailto: addresses (xdg-mime). Blocks for a moment.
[[nodiscard]] bool mail_program_present();

}  // namespace help
