/*
 * Runs two windows from the app's state, one call per frame: the password prompt for an archive
 * the extract queue waits on, and the note that 7-Zip is needed. The prompt's text lives in a
 * static between frames and is loaded anew when the queue marks its wait as fresh. An answer,
 * typed or cancelled, goes back to the queue, while the note is dropped from the app once its
 * window closes.
 */
#include "windows/dialogs/archive_windows.h"

#include <optional>

#include "app/extract/needs_7zip.h"
#include "texts/ui_language.h"
#include "core/utf8.h"
#include "extractq/extract_queue.h"
#include "i18n/placeholders.h"
#include "ui/controls/button_row.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/edit_focus.h"
#include "ui/paint/full_text.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/node_table.h"
#include "ui/widgets/node_windows.h"
#include "ui/widgets/mirror.h"
#include "windows/dialogs/body_parts.h"
#include "windows/dialogs/dialog_request.h"

namespace dialogs {
namespace {

constexpr float kPromptWidth = 380, kPromptHeight = 112;

// What the prompt keeps between frames: the typed text and whether the box took the focus.
struct Prompt {
  // The archive's file name without its folder, as shown in the prompt line.
  std::string name;
  std::string typed;
  // Picks the line that asks to type the password again after a failed try.
  bool wrong = false;
  bool focused = false;
};

// The two optionals tell three outcomes apart. An empty outer one means the prompt stays open, a
// set outer one with an empty inner one means it was cancelled, and a string inside is the
// password to try.
std::optional<std::optional<std::string>> prompt_body(dialog::BodyContext& b, Prompt& p) {
  widgets::MirrorScope span(b.x, b.at_x(kPromptWidth), b.right_to_left);
  const std::string name = intl::isolate_ltr(p.name);  // a file name: left to right, its extension at its end
  const std::string line =
      p.wrong ? intl::fill_placeholders(i18n::tr("Wrong password for {name}. Type it again:"), {{"name", name}})
              : intl::fill_placeholders(i18n::tr("{name} is protected by a password:"), {{"name", name}});
  record_text(paint::label_with_tip(b.painter, b.text, b.at_x(11), b.at_y(21), line, text_colour(), b.at_x(369),
                                    paint::full_text_id({"archive-password-line"}))
                  .rect,
              line);
  const auto box = winui::edit_box_leading({b.at_x(11), b.at_y(31), b.at_x(369), b.at_y(54)}, p.typed, true, true);
  // The box has no caption of its own beside it: the prompt line above names it.
  (void)winui::set_secret_field_node(box.id, line, "archive-password");
  // The focus is taken once per prompt. Taking it in each frame would pull it back whenever the
  // user moved to a button.
  if (!p.focused) {
    winui::focus_edit_box(box);
    p.focused = true;
  }
  const bool has_text = !p.typed.empty();
  // The order here is the order of `pressed` below: 0 is Extract, 1 is Cancel.
  const std::array<winui::ButtonRowItem, 2> items{
      winui::ButtonRowItem{"Extract", has_text ? winui::ButtonKind::default_button : winui::ButtonKind::disabled},
      winui::ButtonRowItem{"Cancel", winui::ButtonKind::normal}};
  const auto pressed = winui::button_row(b.text, b.x, b.at_y(80), b.pt(377), 0, items);
  const widgets::FrameInput& in = widgets::current_input();
  // Cancel is tested before Extract, so it wins if both arrive in one frame. The typed value
  // matters: std::nullopt here would mean that the prompt is still open.
  if (pressed[1].clicked || widgets::escape_pressed(in)) return std::optional<std::string>{};
  // Enter needs the same has_text test as the button, or it would send an empty password past the
  // disabled Extract. The exchange moves the text out and leaves the box empty.
  if (has_text && (pressed[0].clicked || widgets::enter_pressed(in))) return std::exchange(p.typed, {});
  return std::nullopt;
}

}  // namespace

std::string archive_name(const std::filesystem::path& archive) {
  // A path that ends in a separator has no file name and gives an empty string, while "a/set.zip"
  // gives "set.zip".
  if (!archive.has_filename()) return {};
  return utf8::lossy(archive.filename().native());
}

void run_archive_password_window(app::App& app) {
  // Static because the typed text must outlast the call, which returns after each frame. It also
  // lets the lambda below use it without a capture.
  static Prompt prompt;
  if (!app.extract_queue || !app.extract_queue->password_wait()) return;
  // A reference, so that clearing `fresh` below reaches the queue's own wait and not a copy.
  extractq::PasswordWait& wait = *app.extract_queue->password_wait();
  // Loads the prompt once per wait. Without the flag each frame would put start_text back over
  // what the user types. The new Prompt has `focused` false, so the box takes the focus again,
  // also after a wrong password.
  if (wait.fresh) {
    prompt = Prompt{.name = archive_name(wait.job.archive), .typed = wait.start_text, .wrong = wait.wrong};
    wait.fresh = false;
  }
  dialog::DialogRequest request = dialog_request("archive-password", "Archive password", kPromptWidth, kPromptHeight);
  // Asked for by the user (Extract, or Start Download on a download fetched early): the prompt
  // is the answer to what they just did and takes the keyboard; else it leaves it where it is.
  if (wait.job.forced) request.takes_focus = true;
  const auto answer = dialog::show_dialog<std::optional<std::string>>(
      request, [](dialog::BodyContext& b) { return prompt_body(b, prompt); }, std::optional<std::string>{});
  // No answer yet, so the prompt keeps its state for the next frame. A cancelled prompt does pass
  // this test, with an empty inner value.
  if (!answer) return;
  // Emptied before the queue is told, so the typed text does not stay in the static. The answer
  // holds its own string and is not touched by this.
  prompt = Prompt{};
  app.extract_queue->answer_password(*answer);
}

void run_needs_7zip_window(app::App& app) {
  const auto note = show_needs_7zip(app);
  if (!note) return;
  dialog::DialogRequest request = dialog_request(note->id, "7-Zip needed", note->width, note->height);
  // The lambda gets its own copy of the note's texts and sizes, while the app is reached through a
  // pointer because the answer below acts on it.
  const Needs7zipWindow shown = *note;
  app::App* owner = &app;
  const auto closed = dialog::show_dialog<bool>(
      request,
      [shown, owner](dialog::BodyContext& b) -> std::optional<bool> {
        widgets::MirrorScope span(b.x, b.at_x(shown.width), b.right_to_left);
        (void)paint_wrapped_lines(b, 11, 21, shown.message, 389);
        (void)paint_wrapped_lines(b, 11, 56, shown.hint, 389);
        const std::array<winui::ButtonRowItem, 2> items{
            winui::ButtonRowItem{"Get 7-Zip", winui::ButtonKind::normal},
            winui::ButtonRowItem{"OK", winui::ButtonKind::default_button}};
        const auto pressed = winui::button_row(b.text, b.x, b.at_y(86), b.pt(389), 0, items);
        const widgets::FrameInput& in = widgets::current_input();
        const Needs7zipInput input{.get_clicked = pressed[0].clicked,
                                   .ok_clicked = pressed[1].clicked,
                                   .enter = widgets::enter_pressed(in),
                                   .escape = widgets::escape_pressed(in)};
        // The clicks and keys are only gathered here; what they do and whether the window closes
        // is decided in answer_needs_7zip.
        if (answer_needs_7zip(*owner, input).close) return true;
        return std::nullopt;
      },
      true);
  // Tests that an answer is there, not its value. Until then the note stays set in the app.
  if (closed) app.seven_zip_note.reset();
}

}  // namespace dialogs
