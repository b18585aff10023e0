/*
 * Turns a debrid fault into a sentence by using the number of its enumerator as an index into one
 * table of templates. Both public overloads convert their own enumeration to that number and share
 * fault_text(), so the two enumerations must keep the same order as the table.
 */
#include "errors/error_texts.h"

#include "errors/internal/fill.h"

#include <array>

namespace errors {
namespace {

using internal::fill;
using internal::ltr;

// By fault, in the order both fault enumerations share; the last two carry a text of their own.
constexpr std::array<std::string_view, 14> kTemplates = {
    "{service}: sign in again (Options → Accounts)",
    "{service} asks you to allow this computer first: see its email",
    "{service}: the account is locked or not activated",
    "{service}: this needs a premium account",
    "{service} can't reach this file host right now; Zaro will try again later",
    "{service}: your limit for this file host is used up for now",
    "{service}: too many downloads at once through your account; Zaro will try again",
    "{service} refuses this connection (a VPN or server address?)",
    "{service}: the file is gone or unavailable on the file host",
    "{service} won't give this file",
    "{service}: this file is password-protected",
    "{service} asks to slow down; Zaro will try again in a minute",
    "{service} is not responding; try again later",
    "{service} can't get this torrent: nobody shares it, or its link can't be read",
};
// These two numbers follow the table's last index, 13, and have no entry in it.
constexpr std::size_t kUnsafeName = 14;
constexpr std::size_t kOther = 15;

// fault must be 0 to 15. 14 and 15 have to be handled before the lookup, which would otherwise
// read past the table. For 14 the sentence leaves the service out; for the table's faults, text is
// ignored.
std::string fault_text(std::string_view service, std::size_t fault, std::string_view text) {
  if (fault == kUnsafeName) return fill("A file of this torrent can't be saved safely: {name}", {{"name", ltr(text)}});
  if (fault == kOther) return fill("{service}: {message}", {{"service", service}, {"message", ltr(text)}});
  return fill(kTemplates[fault], {{"service", service}});
}

// A fault added or removed before these two in this enumeration stops the build here, until table
// and constants are brought in line.
static_assert(static_cast<std::size_t>(download::DebridErrorKind::UnsafeName) == kUnsafeName);
static_assert(static_cast<std::size_t>(download::DebridErrorKind::Other) == kOther);

}  // namespace

std::string service_error_text(std::string_view service, const debrid::DebridErrorKind& fault) {
  return fault_text(service, static_cast<std::size_t>(fault.code), fault.text);
}

std::string service_error_text(std::string_view service, const download::DebridFault& fault) {
  return fault_text(service, static_cast<std::size_t>(fault.kind), fault.text);
}

}  // namespace errors
