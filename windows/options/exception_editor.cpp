/*
 * Lets the user type a server and a connection count, and turns them into one entry of the
 * exception list. The typed text lives in a shared state object from opening until it is applied,
 * so the list is untouched in between. The list can shrink meanwhile, which is why removals are
 * reported here and the index is tested again before it is used.
 */
#include "windows/options/exception_editor.h"

#include <algorithm>
#include <memory>

#include "app/options/options_open.h"
#include "texts/ui_language.h"
#include "core/ascii.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/number_box.h"
#include "ui/widgets/mirror.h"
#include "windows/dialogs/body_parts.h"
#include "windows/optparts/page_parts.h"

namespace options {
namespace {

constexpr float kExceptionWidth = 300;
// A count that fits in 32 bits can never equal this value, so it marks text that is no number
// without taking a real count away.
constexpr std::uint64_t kNoNumber = ~std::uint64_t{0};

std::uint64_t typed_count(const ExceptionEdit& edit) { return app::typed_number(edit.count, kNoNumber, 0xFFFF'FFFF); }

}  // namespace

void open_exception_editor(app::OptionsForm& form, std::optional<std::size_t> index) {
  auto edit = std::make_shared<ExceptionEdit>();
  // The limit is fixed at opening for the spin box and the OK test; applying works it out again.
  edit->ceiling = form.working.many_connections ? 128 : 32;
  edit->count = "1";
  // An index past the end is treated like none: the dialog opens empty with a count of 1 and will
  // add an entry.
  if (index && *index < form.working.conn_exceptions.size()) {
    const settings::ConnectionException& e = form.working.conn_exceptions[*index];
    edit->index = index;
    edit->server = e.server;
    edit->count = std::to_string(e.count);
  }
  form.sub_dialog = app::OptionsSubDialog{.id = "opt-exception", .state = std::move(edit)};
}

void exception_removed(app::OptionsForm& form, std::size_t removed) {
  if (!form.sub_dialog) return;
  // The cast skips other dialogs that may be open over the page. Without this adjustment, removing
  // an earlier row would leave the index pointing at a different exception.
  if (auto* edit = dynamic_cast<ExceptionEdit*>(form.sub_dialog->state.get())) app::follow_removed_row(edit->index, removed);
}

int exception_body(dialog::BodyContext& b, app::OptionsSubDialog& edited) {
  auto* edit = dynamic_cast<ExceptionEdit*>(edited.state.get());
  if (edit == nullptr) return 2;
  widgets::MirrorScope span(b.x, b.at_x(kExceptionWidth), b.right_to_left);
  page_text_ending(b, 70, 26, "Server:");
  (void)winui::edit_box({b.at_x(78), b.at_y(12), b.at_x(288), b.at_y(35)}, edit->server, true, false, false);
  dialogs::name_last_control(i18n::tr("Server:"));
  page_text_ending(b, 70, 57, "Connections:");
  const auto count_box = winui::spin_box({b.at_x(78), b.at_y(43), b.at_x(138), b.at_y(66)}, edit->count, 1, edit->ceiling,
                                         true, "opt-exception-number");
  name_control(count_box.id, i18n::tr("Connections:"));
  const std::uint64_t count = typed_count(*edit);
  // The text is read after the boxes are drawn, so OK follows the current input. With a ceiling of
  // 32, "0", "33" or a server of spaces alone disables it.
  const bool ok = count != kNoNumber && count >= 1 && count <= edit->ceiling && !ascii::trim(edit->server).empty();
  return ok_cancel_bar(b, 136, 85, ok);
}

void apply_exception(const app::OptionsSubDialog& edited, settings::Settings& working) {
  const auto* edit = dynamic_cast<const ExceptionEdit*>(edited.state.get());
  if (edit == nullptr) return;
  // The ceiling comes from the settings as they are now: 100 typed under a ceiling of 128 becomes
  // 32 if many connections has since been turned off.
  const std::uint32_t ceiling = working.many_connections ? 128 : 32;
  std::uint64_t count = typed_count(*edit);
  // This has to come before the clamp, which would otherwise turn the huge marker into the ceiling
  // instead of 1.
  if (count == kNoNumber) count = 1;
  const settings::ConnectionException entry{.server = std::string(ascii::trim(edit->server)),
                                            .count = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(count, 1, ceiling))};
  if (edit->index && *edit->index < working.conn_exceptions.size()) {
    working.conn_exceptions[*edit->index] = entry;
  } else {
    working.conn_exceptions.push_back(entry);
  }
}

bool exception_edits(const app::OptionsSubDialog& edited) {
  const auto* edit = dynamic_cast<const ExceptionEdit*>(edited.state.get());
  return edit != nullptr && edit->index.has_value();
}

}  // namespace options
