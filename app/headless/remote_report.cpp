/*
 * Builds the whole report as one string and leaves printing to the caller. The states without a
 * working listener return early with a single message; a listening one goes on to the addresses,
 * the fingerprint and, where it applies, the pairing text.
 */
#include "app/headless/remote_report.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace headless {

std::string remote_report(const std::optional<RemoteState>& state, const std::optional<std::string>& extra_url,
                          const std::optional<PairingText>& pairing) {
  // A missing state reads the same as one that is off.
  if (!state || state->kind == RemoteState::Kind::off) return "The remote control is off (VORQ_REMOTE=off).\n";
  switch (state->kind) {
    case RemoteState::Kind::no_address:
      // Only the private addresses are watched for: one address or adapter named is looked for once.
      if (!state->listen.empty()) {
        return fmt::format(
            "The remote control can't listen on {}: no network adapter of this computer has that address or name "
            "(--listen chooses another; without it, every private address).\n",
            state->listen);
      }
      return "The remote control has no local network address to listen on yet; it starts when one comes "
             "(--listen chooses one).\n";
    case RemoteState::Kind::port_in_use:
      return fmt::format("The port {} is used by another program: choose another with --port.\n", state->port);
    case RemoteState::Kind::failed:
      return fmt::format("The remote control could not start: {}\n", state->error);
    // Off has already returned above, so of these two only listening gets here.
    case RemoteState::Kind::off:
    case RemoteState::Kind::listening:
      break;
  }
  // A copy, because the state is const and the extra address is appended.
  auto addresses = state->addresses;
  if (extra_url) addresses.push_back(*extra_url);
  std::string out = fmt::format("The remote control listens at: {}\n", fmt::join(addresses, "  "));
  if (state->fingerprint) out += fmt::format("Its certificate's SHA-256 fingerprint: {}\n", *state->fingerprint);
  if (!state->any_paired && pairing) {
    const std::string_view code = pairing->code;
    // Splits the code for easier reading: "ABCD1234" is shown as "ABCD 1234". A code of four
    // characters or fewer goes into the head whole and the rest stays empty; the size test also
    // keeps substr from throwing on a start past the end.
    const auto head = code.substr(0, std::min<std::size_t>(4, code.size()));
    const auto rest = code.size() > 4 ? code.substr(4) : std::string_view();
    out += fmt::format(
        "No device is paired yet. Open the address (or scan this) and enter the code {} {} (it works for {} minutes; "
        "`zarodownload-cli pair` shows a new one):\n{}\n",
        head, rest, pairing->minutes, pairing->qr);
  }
  return out;
}

}  // namespace headless
