/*
 * Asks whether to create a missing folder, creates it on Yes, and lets another dialog wait for the
 * answer pass by pass. The slot function holds the open question and shows the window, whose body
 * draws one frame and reports whether the user has decided. A failed attempt leaves its message in
 * the same state, so the next frame shows the reason and the question stays open.
 */
#include "windows/adddlg/create_folder_window.h"

#include <system_error>

#include "app/adding/file_info_ops.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"
#include "ui/controls/button.h"
#include "ui/controls/context_menus.h"
#include "ui/paint/full_text.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/access_nodes.h"
#include "windows/dialogs/body_parts.h"
#include "windows/dialogs/dialog_request.h"

namespace adddlg {
namespace {

constexpr float kFolderWidth = 420, kFolderHeight = 128;

// Part of the question: a screen reader hears it as the window's description.
void elided_with_tip(dialog::BodyContext& b, float y, std::string_view text, palette::Colour ink, std::string_view key) {
  paint::label_with_tip(b.painter, b.text, b.at_x(11), b.at_y(y), text, ink, b.at_x(409), paint::full_text_id({key}));
  // The readable area runs from 12 points above the text's baseline to 4 below it, and is mirrored
  // by hand to lie over the painted label.
  const auto shown =
      winui::readable_text(widgets::mirror_rect({b.at_x(11), b.at_y(y - 12), b.at_x(409), b.at_y(y + 4)}), key, text);
  (void)winui::set_describes_window_node(shown.id);
}

}  // namespace

CreateFolderOutcome create_folder_body(dialog::BodyContext& b, CreateFolderDialog& state) {
  widgets::MirrorScope span(b.x, b.at_x(kFolderWidth), b.right_to_left);
  const auto& palette = theme::current_palette();
  const palette::Colour ink = palette[theme::Role::text];
  dialogs::paint_line(b, 11, 21, i18n::tr("This folder does not exist:"), true);
  elided_with_tip(b, 39, intl::isolate_ltr(state.folder_text), ink, "create-folder-path");
  dialogs::paint_line(b, 11, 57, i18n::tr("Do you want to create it?"), true);
  if (state.error) elided_with_tip(b, 75, *state.error, palette[theme::Role::error], "create-folder-error");
  const auto yes = winui::button_caption(b.text, {b.at_x(254), b.at_y(94), b.at_x(327), b.at_y(115)}, "Yes",
                                         winui::ButtonKind::default_button, b.scale);
  const auto no = winui::button_caption(b.text, {b.at_x(336), b.at_y(94), b.at_x(409), b.at_y(115)}, "No",
                                        winui::ButtonKind::normal, b.scale);
  const widgets::FrameInput& in = widgets::current_input();
  // Declining is tested first, so a frame holding both Escape and Enter creates nothing.
  if (no.clicked || widgets::escape_pressed(in)) return CreateFolderOutcome::declined;
  if (!yes.clicked && !widgets::enter_pressed(in)) return CreateFolderOutcome::open;
  std::error_code ec;
  std::filesystem::create_directories(state.folder, ec);
  // The result of create_directories is not used because it is false for a folder that already
  // exists. Asking for the directory afterwards counts one made by another program in the meantime
  // as created.
  if (!ec && std::filesystem::is_directory(state.folder, ec)) return CreateFolderOutcome::created;
  // A file of that name in the way makes no error code of its own.
  const std::string reason = ec ? ec.message() : std::make_error_code(std::errc::not_a_directory).message();
  state.error = intl::fill_placeholders(i18n::tr("The folder could not be created: {error}"), {{"error", reason}});
  return CreateFolderOutcome::open;
}

CreateFolderOutcome show_create_folder_window(CreateFolderDialog& state) {
  const dialog::DialogRequest request = dialogs::dialog_request("create-folder", "Create folder", kFolderWidth, kFolderHeight);
  return dialog::show_dialog<CreateFolderOutcome>(
             request, [&state](dialog::BodyContext& b) -> std::optional<CreateFolderOutcome> {
               const CreateFolderOutcome o = create_folder_body(b, state);
               // An undecided frame must give no value, as any value ends the dialog with an
               // answer; value_or below turns the missing value back into `open`.
               if (o == CreateFolderOutcome::open) return std::nullopt;
               return o;
             },
             CreateFolderOutcome::declined)
      .value_or(CreateFolderOutcome::open);
}

std::uint8_t create_folder_slot(std::optional<CreateFolderDialog>& slot, FolderSlotCommand command,
                                const std::filesystem::path& folder) {
  if (command != FolderSlotCommand::run && command != FolderSlotCommand::ask) {
    slot.reset();
    return 2;
  }
  // `folder` is read only while the slot is empty, so a question already open keeps the folder it
  // was asked about. A new question is also shown in this same call.
  if (command == FolderSlotCommand::ask && !slot) {
    std::error_code ec;
    // An empty path or an existing folder is ready without a question. When the check itself fails
    // the folder counts as missing and the user is asked.
    if (folder.empty() || std::filesystem::is_directory(folder, ec)) return 1;
    slot = CreateFolderDialog{.folder_text = app::profile_relative_text(folder), .folder = folder};
  }
  if (!slot) return 0;
  switch (show_create_folder_window(*slot)) {
    case CreateFolderOutcome::open: return 0;
    // Declining answers 0 like an open question, but with the slot emptied; the caller tells the
    // two apart by the slot, and a further `ask` opens the question anew.
    case CreateFolderOutcome::declined: slot.reset(); return 0;
    case CreateFolderOutcome::created: slot.reset(); return 1;
  }
  return 0;
}

}  // namespace adddlg
