/*
 * Checks a new queue's name and runs the small window that asks for it. The window edits the name
 * held in the shared state, checks it again on every frame after the edit box has run, and uses
 * that one result for the note, the OK button and the Enter key. The caller reads the accepted
 * name from the state, as the window itself returns only yes or no.
 */
#include "windows/scheduler/name_prompt.h"

#include <algorithm>

#include <unicode/unistr.h>

#include "texts/ui_language.h"
#include "core/ascii.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/edit_focus.h"
#include "ui/paint/full_text.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "windows/dialogs/body_parts.h"
#include "windows/dialogs/dialog_request.h"

namespace scheduler {
namespace {

constexpr float kWidth = 279, kHeight = 120;

// Uses ICU because names may hold letters outside ASCII, which a bytewise conversion would leave
// unchanged.
std::string lower(std::string_view s) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size()))).toLower().toUTF8String(out);
  return out;
}

}  // namespace

std::optional<std::string_view> queue_name_refusal(const std::string& name, const std::vector<std::string>& existing) {
  // Only the typed name is trimmed: " Main " is refused when "main" exists, as both sides become
  // "main".
  const std::string t(ascii::trim(name));
  // The reasons are string literals, so the returned view stays valid after the call.
  if (t.empty()) return "Type the queue's name";
  const std::string folded = lower(t);
  if (std::ranges::any_of(existing, [&](const std::string& e) { return lower(e) == folded; }))
    return "There is already a queue with this name";
  return std::nullopt;
}

std::optional<bool> name_prompt_window(std::shared_ptr<app::SchedulerState> state, std::vector<std::string> existing,
                                       bool* once) {
  const dialog::DialogRequest request = dialogs::dialog_request("queue-name", "Enter queue name", kWidth, kHeight);
  return dialog::show_dialog<bool>(
      request,
      [state, once, names = std::move(existing)](dialog::BodyContext& b) -> std::optional<bool> {
        // The prompt text can be cleared from elsewhere while the window is open. Closing here
        // keeps the next line from dereferencing an empty optional.
        if (!state->name_prompt) return false;
        std::string* text = &*state->name_prompt;
        widgets::MirrorScope span(b.x, b.at_x(kWidth), b.right_to_left);
        dialogs::paint_line(b, 11, 20, i18n::tr("Enter a name for the new queue that will be"));
        dialogs::paint_line(b, 11, 33, i18n::tr("displayed in the list of queues"));
        const auto box = winui::edit_box({b.at_x(11), b.at_y(46), b.at_x(269), b.at_y(69)}, *text, true, false, false);
        dialogs::name_last_control(i18n::tr("Queue name"));
        // The focus is given a single time; doing it on every frame would pull it back from the
        // buttons.
        if (!*once) {
          winui::focus_edit_box(box);
          *once = true;
        }
        const auto refusal = queue_name_refusal(*text, names);
        // An empty name only disables OK, with no note, so the window does not open with an error.
        // The text compared here must stay identical to the one queue_name_refusal returns.
        if (refusal && *refusal == "There is already a queue with this name") {
          (void)paint::label_elided(b.painter, b.text, b.at_x(11), b.at_y(80), i18n::tr(*refusal),
                                    theme::current_palette()[theme::Role::error], b.at_x(269), b.right_to_left);
          dialogs::record_text({b.at_x(11), b.at_y(70), b.pt(258), b.pt(14)}, i18n::tr(*refusal));
        }
        const auto ok = dialogs::dialog_button(b, 55, 87, 73, "OK",
                                               refusal ? winui::ButtonKind::disabled : winui::ButtonKind::default_button);
        const auto cancel = dialogs::dialog_button(b, 148, 87, 73, "Cancel", winui::ButtonKind::normal);
        const widgets::FrameInput& in = widgets::current_input();
        // Cancel and Escape are tested first, so they win over a confirmation in the same frame.
        if (cancel.clicked || widgets::escape_pressed(in)) return false;
        if (ok.clicked && !refusal) return true;
        // Enter is ignored while the name is refused, matching the disabled OK button, and the
        // window stays open.
        if (!refusal && widgets::enter_pressed(in)) return true;
        return std::nullopt;
      },
      false);
}

}  // namespace scheduler
