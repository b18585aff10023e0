/*
 * Gives an armed power action its countdown number and message, and carries it out. turn_off_now
 * clears the deadline before it asks the platform, so a failed attempt is not repeated unless the
 * action is armed again. The notice variant wraps it and queues the error text for the user.
 */
#include "app/queues/power_countdown.h"
#include "app/slots/window_slots.h"

#include "texts/ui_language.h"
#include "i18n/placeholders.h"
#include "platform/power_action.h"

namespace app {

std::uint64_t countdown_seconds(std::chrono::steady_clock::duration remaining) {
  // Also keeps a negative duration away from the unsigned cast below, where it would become a huge
  // number.
  if (remaining <= std::chrono::steady_clock::duration::zero()) return 0;
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(remaining);
  const auto rest = remaining - whole;
  // 4.2 seconds shows 5, while 4.0005 seconds shows 4.
  return static_cast<std::uint64_t>(whole.count()) + (rest >= std::chrono::milliseconds(1) ? 1 : 0);
}

std::string_view countdown_template(store::PowerAction kind) {
  switch (kind) {
    case store::PowerAction::sleep: return "The computer will go to sleep in {n} seconds.";
    case store::PowerAction::hibernate: return "The computer will hibernate in {n} seconds.";
    case store::PowerAction::shut_down: break;
  }
  // Shut down leaves the switch to share this text with any value not named there. The {n} stays
  // in for the caller to fill.
  return "The computer will shut down in {n} seconds.";
}

std::expected<void, std::string> turn_off_now(App& app) {
  // With nothing armed this counts as success, so no notice follows.
  if (!app.power_deadline) return {};
  const store::PowerAction kind = app.power_deadline->kind;
  app.power_deadline.reset();
  // logind closes the user's programs itself on a power-off; the force flag has no form there.
  return platform::run_power_action(kind == store::PowerAction::sleep       ? platform::PowerKind::sleep
                                    : kind == store::PowerAction::hibernate ? platform::PowerKind::hibernate
                                                                            : platform::PowerKind::shut_down);
}

void turn_off_now_with_notice(App& app) {
  if (auto done = turn_off_now(app); !done) {
    app.slots->queued_notices.push_back(
        Notice{.title = std::string(i18n::tr("Turn off computer")),
               .text = intl::fill_placeholders(i18n::tr("The computer could not be turned off: {error}"),
                                               {{"error", done.error()}})});
  }
}

}  // namespace app
