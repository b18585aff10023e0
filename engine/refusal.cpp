/*
 * Turns a refusal into the wording shown to the user. display_refusal chooses the text by which
 * alternative the variant holds; a service's fault gets the service's name in front and goes on to
 * display_debrid_fault, which finds its text by the number of the enumerator. Neither function
 * keeps any state.
 */
#include "engine/refusal.h"

#include <array>
#include <type_traits>

namespace download {

std::string display_debrid_fault(const DebridFault& fault) {
  // Indexed by the numeric value of DebridErrorKind, so the texts must stand in the enum's order:
  // HostDown is 4 and takes the fifth text. Slot 14 is a prefix for the fault's own text, and slot
  // 15 only fills the place of Other, which returns before the lookup.
  constexpr std::array<std::string_view, 16> kTexts = {
      "sign in again",
      "allow this device first (the service sent an email)",
      "the account is locked or not activated",
      "this needs a premium account",
      "the file host can't be reached through it right now",
      "the limit for this file host is used up for now",
      "too many downloads at once",
      "it refuses this connection (a VPN or server address?)",
      "the file is gone or unavailable on the file host",
      "it won't give this file",
      "the file is password-protected",
      "too many requests; slowing down",
      "it isn't responding",
      "the torrent can't be downloaded (nobody shares it, or its link can't be read)",
      "a file's name can't be written safely: ",
      "",
  };
  switch (fault.kind) {
    case DebridErrorKind::UnsafeName: return std::string(kTexts[14]) + fault.text;
    case DebridErrorKind::Other: return fault.text;
    default: return std::string(kTexts[static_cast<std::size_t>(fault.kind)]);
  }
}

std::string display_refusal(const Refusal& refusal) {
  return std::visit(
      [](const auto& r) -> std::string {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, Refusal::Service>) {
          return r.service + ": " + display_debrid_fault(r.fault);
        } else if constexpr (std::is_same_v<T, Refusal::Drive>) {
          return "Google Drive won't give this file now: " + r.message;
        } else if constexpr (std::is_same_v<T, Refusal::SignIn>) {
          return "this Google Drive file needs you to sign in: sign in to Google in your browser, then download it "
                 "from there";
        } else if constexpr (std::is_same_v<T, Refusal::NoAccess>) {
          return "your Google account has no access to this file, or its owner turned off downloading";
        } else {
          // Folder is the one alternative left for this branch. A new alternative added to the
          // variant would still compile and get this text, so give it its own test above.
          return "this is a Google Drive folder, not a file";
        }
      },
      refusal.value);
}

}  // namespace download
