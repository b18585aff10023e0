/*
 * Asks before downloads are removed and passes the answer to confirm_deletion or decline_deletion.
 * The body edits the check box values directly in the pending question, so they last from frame to
 * frame, and returns a decision once a button or key settles it. The paragraph's line count sets
 * the grown height, which moves the controls down and makes the window taller by the same amount.
 */
#include "windows/dialogs/delete_window.h"
#include "app/slots/window_slots.h"

#include <optional>

#include "app/files/delete_answer.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"
#include "ui/controls/check_box.h"
#include "ui/widgets/dialog_state.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "windows/dialogs/body_parts.h"
#include "windows/dialogs/dialog_request.h"

namespace dialogs {
namespace {

constexpr std::string_view kDeleteId = "confirm-delete";
constexpr float kDeleteWidth = 374;

// The default value is a No, used for the No button, Escape, the window's close and a question
// that has gone.
struct DeleteDecision {
  bool yes = false;
  bool files = false;
  bool dont_show = false;
};

std::optional<DeleteDecision> delete_body(dialog::BodyContext& b, app::DeleteConfirm& asked, float grown) {
  widgets::MirrorScope span(b.x, b.at_x(kDeleteWidth), b.right_to_left);
  const std::size_t n = asked.ids.size();
  const std::size_t lines =
      paint_wrapped_lines(b, 11, 21, delete_question(n, asked.first_name, asked.single_unfinished), 362);
  // The layout has room for three lines. Five lines keep 26 pt, so in a following frame the
  // buttons move from 86 to 112 and the window's height goes from 146 to 172.
  keep_grown(kDeleteId, lines > 3 ? 13 * static_cast<float>(lines - 3) : 0);
  const std::string files_caption =
      n == 1 ? std::string(i18n::tr("Also delete the file from disk"))
             : i18n::catalogue().translate_plural(i18n::current_language(), n, "Also delete the {n} file from disk",
                                                  "Also delete the {n} files from disk");
  (void)winui::check_box_shown(b.text, b.at_x(24), b.at_y(60 + grown), asked.delete_files, files_caption);
  // While the answer would also delete files from the disk, No is the default and Enter answers No.
  const bool yes_default = !asked.delete_files;
  const auto kind = [](bool is_default) { return is_default ? winui::ButtonKind::default_button : winui::ButtonKind::normal; };
  const auto yes = dialog_button(b, 94, 86 + grown, 73, "Yes", kind(yes_default));
  const auto no = dialog_button(b, 207, 86 + grown, 73, "No", kind(!yes_default));
  (void)dialog_check(b, 24, 120 + grown, asked.dont_show, "Don't show this dialog again");
  const widgets::FrameInput& in = widgets::current_input();
  const bool enter = widgets::enter_pressed(in);
  // No is tested first, so Enter goes to No while files would be deleted too. An Enter that gets
  // past this line therefore means Yes. The "Don't show" tick is dropped with a No.
  if (no.clicked || widgets::escape_pressed(in) || (enter && !yes_default)) return DeleteDecision{};
  if (yes.clicked || enter) return DeleteDecision{.yes = true, .files = asked.delete_files, .dont_show = asked.dont_show};
  return std::nullopt;
}

}  // namespace

// Any count other than 1 takes the plural path and ignores the name. A single unfinished download
// gets its own wording, also without the name.
std::string delete_question(std::size_t n, std::string_view name, bool single_unfinished) {
  if (n != 1)
    return i18n::catalogue().translate_plural(
        i18n::current_language(), n, "Are you sure you want to delete {n} download from Zaro Download list of downloads?",
        "Are you sure you want to delete these {n} downloads from Zaro Download list of downloads?");
  if (single_unfinished)
    return std::string(i18n::tr(
        "The selected download is not complete. Are you sure you want to delete\nit from Zaro Download list of downloads?"));
  // The name is isolated as left to right, so it does not reorder the sentence around it in a
  // right-to-left language.
  return intl::fill_placeholders(i18n::tr("Are you sure you want to delete \"{name}\" from Zaro Download list of downloads?"),
                                 {{"name", intl::isolate_ltr(name)}});
}

void run_delete_window(app::App& app) {
  if (!app.slots->delete_confirm) return;
  // Read once and used for both the window's height and the body, so the two agree within a frame
  // even when the body stores a new value.
  const float grown = grown_height(kDeleteId).value_or(0);
  dialog::DialogRequest request = dialog_request(kDeleteId, "Confirm deletion of downloads", kDeleteWidth, 146 + grown);
  // The list the question is about takes no clicks or keys until it is answered.
  request.modal = true;
  // The body runs in the dialog's own frame, later in this pass of the windows: it reads the slot
  // then, which may have been answered or replaced in between.
  std::optional<app::DeleteConfirm>* slot = &app.slots->delete_confirm;
  const auto decision = dialog::show_dialog<DeleteDecision>(
      request,
      [slot, grown](dialog::BodyContext& b) -> std::optional<DeleteDecision> {
        // With the question gone there is nothing to draw, and the default decision closes the
        // window.
        if (!*slot) return DeleteDecision{};
        return delete_body(b, **slot, grown);
      },
      DeleteDecision{});
  if (!decision) return;
  if (decision->yes) {
    app::confirm_deletion(app, decision->files, decision->dont_show);
  } else {
    app::decline_deletion(app);
  }
}

}  // namespace dialogs
