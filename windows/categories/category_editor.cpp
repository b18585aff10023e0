/*
 * Edits one category form that lives in a caller's optional slot and hands back a cleaned copy
 * once the user answers. The body writes typing and picked folders directly into the slot, so the
 * text lasts from frame to frame. Showing the dialog never empties the slot; the caller has to do
 * that when an outcome arrives, as the main window's pass does before it applies an accepted form.
 * The name check runs each frame and governs both the OK button and Enter.
 */
#include "windows/categories/category_editor.h"
#include "app/slots/window_slots.h"

#include <imgui.h>

#include <algorithm>

#include "app/categories/category_windows.h"
#include "texts/ui_language.h"
#include "core/white_space.h"
#include "store/category_model.h"
#include "ui/controls/button.h"
#include "ui/controls/edit_box.h"
#include "ui/paint/full_text.h"
#include "ui/text/caption.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "windows/dialogs/dialog_request.h"
#include "windows/pickers/file_picker.h"

namespace categories {
namespace {

using theme::Role;
using winui::ButtonKind;

// A picker request and its answer meet under this key, possibly many frames apart, so both calls
// must use the same one.
constexpr std::string_view kPickerKey = "category-folder";
constexpr float kRight = 408;  // every row ends here

palette::Colour colour(Role role) { return theme::current_palette()[role]; }

// A label that ends at x + 90, its baseline at `baseline`.
void row_label(dialog::BodyContext& b, std::string_view english, float baseline) {
  (void)paint::label_elided_at(b.painter, b.text, b.at_x(90) - 1, b.at_y(baseline), i18n::tr(english),
                               colour(Role::text), b.x);
}

widgets::RectF points_rect(const dialog::BodyContext& b, float left, float top, float right, float bottom) {
  return {b.at_x(left), b.at_y(top), b.at_x(right), b.at_y(bottom)};
}

// The two codes whose name and types are locked; the folder stays editable for them.
bool fixed_code(int code) { return code == 0 || code == 6; }

}  // namespace

// An entry counts under its stored and its translated name. If "Video" is shown as "Vidéo", typing
// either one is refused, unless `own_title` matches one of the two, in which case the entry is the
// category being edited and the search goes on.
bool name_taken(std::string_view typed, const std::vector<std::string>& existing, std::string_view own_title) {
  const std::string_view name = white_space::trim(typed);
  for (const std::string& e : existing) {
    const std::string_view translated = i18n::tr(e);
    if (!names_equal(e, name) && !names_equal(translated, name)) continue;
    if (!names_equal(e, own_title) && !names_equal(translated, own_title)) return true;
  }
  return false;
}

// Works on a copy, so the text in the boxes is not trimmed under the user's cursor while the
// dialog is open.
CategoryForm cleaned_form(const CategoryForm& form) {
  CategoryForm out = form;
  out.name = std::string(white_space::trim(form.name));
  out.types = extensions_text(form.types);
  out.folder = std::string(white_space::trim(form.folder));
  return out;
}

EditorAnswer category_editor(dialog::BodyContext& b, float width, EditorCaptures c) {
  widgets::MirrorScope span(b.x, b.at_x(width), b.right_to_left);
  CategoryForm& form = c.form;

  row_label(b, "Name:", 26);
  // The name box takes the keyboard focus once per opening.
  if (!c.fixed && !form.focused) {
    // ImGui gives the focus to the next widget submitted, so this must stay directly before the
    // name box. The flag is kept in the form to outlast the frame; without it every frame would
    // pull the focus back from the other boxes.
    ImGui::SetKeyboardFocusHere();
    form.focused = true;
  }
  (void)winui::edit_box_leading(points_rect(b, 98, 12, kRight, 35), form.name, !c.fixed, false);

  row_label(b, "File types:", 57);
  (void)winui::edit_box_leading(points_rect(b, 98, 43, kRight, 66), form.types, !c.fixed, false);
  (void)paint::label_with_tip(b.painter, b.text, b.at_x(98), b.at_y(80),
                              i18n::tr("Extensions separated by spaces, for example MP4 MKV R0*"),
                              colour(Role::text_muted), b.at_x(kRight), paint::full_text_id({"category-types-hint"}));

  // The folder: typed, or chosen with the picker; the picker's answer replaces the text.
  row_label(b, "Folder:", 112);
  const std::string_view browse = i18n::tr("Browse...");
  const float browse_width =
      std::clamp(text::caption_width_ceil(b.text.width(browse), b.pt(73)), b.pt(73), b.pt(160));
  // The folder box takes what the button leaves: with a 73 point button starting at 335, the box
  // ends 8 points earlier, at 327.
  const widgets::RectF browse_rect{b.at_x(kRight) - browse_width, b.at_y(99), b.at_x(kRight), b.at_y(120)};
  (void)winui::edit_box_leading({b.at_x(98), b.at_y(98), browse_rect.min_x - b.pt(8), b.at_y(121)}, form.folder, true,
                                false);
  if (winui::button(b.text, browse_rect, browse, ButtonKind::normal, b.scale).clicked) {
    const std::string_view start = white_space::trim(form.folder);
    // The call does not deliver the folder here; the answer is collected below in some later
    // frame. A blank folder is passed as no start folder instead of an empty path.
    winui::pick_file_async(kPickerKey, {.kind = winui::PickKind::Folder,
                                        .title = std::string(i18n::tr("Category folder")),
                                        .start_folder = start.empty() ? std::nullopt
                                                                      : std::optional<std::filesystem::path>(start),
                                        .proposed_name = {},
                                        .filters = {}});
  }
  // Asked every frame, not just after a click. The outer test is for an answer having arrived, the
  // inner one for it holding a path; an answer without a path leaves the typed text alone.
  if (const auto picked = winui::take_picked_file(kPickerKey); picked && *picked) form.folder = (*picked)->string();

  // A view into the form's name, taken after the name box has run, so the checks below see this
  // frame's typing.
  const std::string_view typed = white_space::trim(form.name);
  const bool taken = !c.fixed && name_taken(typed, c.existing, c.own_title);
  if (taken) {
    (void)paint::label_with_tip(b.painter, b.text, b.at_x(98), b.at_y(142),
                                i18n::tr("There is already a category with this name"), colour(Role::error),
                                b.at_x(kRight), paint::full_text_id({"category-taken"}));
  }

  // A fixed category can always be accepted, since its name cannot be changed here. For the others
  // a name made only of blanks counts as missing.
  const bool ok_enabled = c.fixed || (!typed.empty() && !taken);
  const widgets::RectF ok_rect = points_rect(b, 254, 164, 327, 185);
  const auto ok = winui::button(b.text, ok_rect, i18n::tr("OK"),
                                ok_enabled ? ButtonKind::default_button : ButtonKind::disabled, b.scale);
  if (!c.fixed && typed.empty()) {
    // The hover area is mirrored by hand, while the buttons are given their rectangles unmirrored.
    paint::hover_full_text(widgets::mirror_rect(ok_rect), paint::full_text_id({"category-name-missing"}),
                           i18n::tr("Type the category's name"));
  }
  const auto cancel = winui::button(b.text, points_rect(b, 335, 164, kRight, 185), i18n::tr("Cancel"),
                                    ButtonKind::normal, b.scale);

  const widgets::FrameInput& in = widgets::current_input();
  if (cancel.clicked || widgets::escape_pressed(in)) return EditorAnswer::cancel;
  // Enter needs the `ok_enabled` test of its own: drawing the button as disabled does not stop the
  // key.
  if (ok_enabled && (ok.clicked || widgets::enter_pressed(in))) return EditorAnswer::ok;
  return EditorAnswer::open;
}

std::optional<EditorOutcome> show_edit_dialog(std::optional<CategoryForm>& slot, const std::vector<std::string>& existing) {
  if (!slot) return std::nullopt;
  const CategoryForm& form = *slot;
  constexpr float kWidth = 420, kHeight = 196;
  const dialog::DialogRequest request = dialogs::dialog_request(
      "category-edit", form.code < 0 ? "Add category" : "Category properties", kWidth, kHeight);
  const auto category = form_category(form);
  // Stays empty when the form yields no category, so that no entry is exempted by a title.
  std::string own_title = category ? model::category_title(*category) : std::string();
  // The body runs in the dialog window's frame: it reads the form from its slot while it is open.
  std::optional<CategoryForm>* owner = &slot;
  // The name list and the title are copied into the body, but the form is reached through the
  // slot's address, so edits land in the caller's form.
  const auto answer = dialog::show_dialog<EditorAnswer>(
      request,
      [owner, existing, own_title = std::move(own_title)](dialog::BodyContext& b) -> std::optional<EditorAnswer> {
        if (!*owner) return std::nullopt;
        CategoryForm& shown = **owner;
        const EditorAnswer a =
            category_editor(b, kWidth, {.form = shown, .fixed = fixed_code(shown.code), .existing = existing,
                                        .own_title = own_title});
        if (a == EditorAnswer::open) return std::nullopt;
        return a;
      },
      EditorAnswer::cancel);
  // Cancel also gives an outcome, with `accepted` false; no outcome at all means that the caller
  // must keep the slot and call again next frame.
  if (!answer || !slot) return std::nullopt;
  return EditorOutcome{.accepted = *answer == EditorAnswer::ok, .form = cleaned_form(*slot)};
}

std::optional<EditorOutcome> show_edit_dialog(app::App& app, const std::vector<std::string>& existing) {
  return show_edit_dialog(app.slots->category_edit, existing);
}

void run_category_editor(app::App& app) {
  if (!app.slots->category_edit) return;
  const auto outcome = show_edit_dialog(app, tree_entries());
  if (!outcome) return;
  // The outcome carries its own copy of the form, so the slot can be emptied first, on OK and
  // Cancel alike.
  app.slots->category_edit.reset();
  if (outcome->accepted) (void)app::accept_category_form(app, outcome->form);
}

}  // namespace categories
