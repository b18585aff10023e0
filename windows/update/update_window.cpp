#include "windows/update/update_window.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "process/process_values.h"
#include "texts/language_digits.h"
#include "texts/number_texts.h"
#include "texts/regional.h"
#include "texts/ui_language.h"
#include "app/updates/release_notes.h"
#include "app/updates/release_page.h"
#include "app/updates/update_dialog.h"
#include "core/log.h"
#include "core/version.h"
#include "i18n/placeholders.h"
#include "platform/run_program.h"
#include "ui/controls/check_box.h"
#include "ui/controls/control_sense.h"
#include "ui/dialog/dialog_runner.h"
#include "ui/controls/progress_bar.h"
#include "ui/controls/scroll_area.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "ui/text/caption.h"
#include "ui/text/word_wrap.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/dialog_state.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/window/window_shell.h"
#include "windows/dialogs/body_parts.h"
#include "windows/dialogs/dialog_request.h"

namespace updatedlg {
namespace {

using namespace std::chrono_literals;
using theme::Role;
using updates::UpdateCheck;
using updates::UpdateDialog;
using CheckKind = UpdateCheck::Kind;

constexpr float kLeft = 11, kRight = 429, kGap = 9, kMaxButton = 150;
constexpr float kBoxLine = 22;  // a line for the check box above the buttons

logging::Logger& window_logger() {
  static logging::Logger log = logging::get("zarodownload::update");
  return log;
}

std::string filled(std::string_view english, const intl::PlaceholderValues& values) {
  return intl::fill_placeholders(i18n::tr(english), values);
}

// One line cut at the right edge, its whole text as a tooltip and a node.
void cut_line(dialog::BodyContext& b, float x, float y, const std::string& text, Role colour, std::string_view tip_id,
              float right = kRight) {
  const paint::Label shown = paint::label_with_tip(b.painter, b.text, b.at_x(x), b.at_y(y), text,
                                                   theme::current_palette()[colour], b.at_x(right),
                                                   paint::full_text_id({tip_id}));
  dialogs::record_text(shown.rect, text);
}

std::optional<std::string> installable(const app::App& app, const UpdateDialog& dialog) {
  if (dialog.check.kind != CheckKind::available) return std::nullopt;
  return updates::pick_installer_asset(updates::install_kind_of(app.slots->updates), dialog.check.release);
}

float button_width(const dialog::BodyContext& b, std::string_view caption) {
  return std::clamp(text::caption_width_ceil(b.text.width(caption) / b.scale, kButtonWidth), kButtonWidth, kMaxButton);
}

// The status area: the download's progress, the install's message or the check box.
void status_area(dialog::BodyContext& b, app::App& app, UpdateDialog& dialog, float row, float right) {
  if (dialog.job) {
    const bool installing = dialog.job->installing();
    const std::uint64_t expected = dialog.job->expected();
    const bool known = !installing && expected > 0;
    const double fraction = known ? std::min(1.0, static_cast<double>(dialog.job->done()) / static_cast<double>(expected)) : 0;
    const std::string percent = known ? i18n::format_percent(fraction, 0) : std::string();
    const std::string text = installing ? std::string(i18n::tr("Installing the update..."))
                                        : filled("Downloading the update... {percent}",
                                                 {{"percent", percent}});
    cut_line(b, kLeft, row + 9, text, Role::text, "update-status", right);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    winui::activity_bar(b.painter, widgets::mirror_rect({b.at_x(kLeft), b.at_y(row + 15), b.at_x(right), b.at_y(row + 19)}),
                        known, static_cast<float>(fraction), seconds);
    return;
  }
  // A message of the window stands above the buttons (message_of), and leaves the check box here.
  bool check = app.settings.update_check;
  (void)winui::check_box(b.text, b.at_x(kLeft), b.at_y(row + 4), check, "Check for updates at every start", true,
                         b.at_x(right));
  if (check != app.settings.update_check) {
    app.settings.update_check = check;
    app.dirty = true;
  }
}

// What the window has to tell after an answer of the user's (a page not opened, an install that
// failed or was handed to the package installer), in its colour; none while it has nothing.
std::optional<std::pair<std::string, Role>> message_of(const UpdateDialog& dialog) {
  switch (dialog.message) {
    case UpdateDialog::Message::none: return std::nullopt;
    case UpdateDialog::Message::opened:
      return std::pair{std::string(i18n::tr("The update is open in your system's package installer.")), Role::text};
    case UpdateDialog::Message::page_refused:
      return std::pair{std::string(i18n::tr("The release's page isn't on the project's own site, so it wasn't opened.")),
                       Role::error};
    case UpdateDialog::Message::failed:
      return std::pair{filled("The update couldn't be installed: {error}", {{"error", dialog.error}}), Role::error};
  }
  return std::nullopt;
}

// `text` wrapped at the window's right edge in lines 13 points apart from the baseline `y`, each
// laid out in the window's direction, and recorded whole as one text node; the number of lines.
std::size_t wrapped_message(dialog::BodyContext& b, float y, std::string_view text, Role colour) {
  const std::vector<std::string> lines =
      text::wrap_text(b.text.measure(), std::string(text), std::max(1.0f, b.pt(kRight - kLeft)));
  text::Rect all{};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const text::Rect r = b.text.paint(b.painter.list, b.at_x(kLeft), b.at_y(y + 13 * static_cast<float>(i)), lines[i],
                                      theme::current_palette()[colour], b.right_to_left);
    all = i == 0 ? r : text::Rect{std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
                                  std::max(all.bottom, r.bottom)};
  }
  if (!lines.empty()) dialogs::record_text(all, text);
  return lines.size();
}

// A focus left on a control the window no longer draws goes to its default button: the window
// that shows the check's answer draws other buttons, in other places, than the one that checks,
// and when the answer came before the first frame was over, the focus chosen on that frame's OK
// stayed on nothing, from which Tab went nowhere and Space pressed nothing. After the buttons,
// which are the window's last controls.
void keep_focus_on_a_control(std::uint32_t default_id) {
  const ImGuiContext& g = *GImGui;
  if (default_id == 0 || g.NavWindow == nullptr || g.NavWindow != g.CurrentWindow || g.NavId == 0 || g.NavIdIsAlive ||
      g.ActiveId != 0 || g.NavInitRequest || g.NavInitResultId != 0)
    return;
  winui::focus_control(default_id);
}

// The release's day ("2026-12-01" in the feed) in the user's date form, as the list writes its
// dates; a text of another form as it came, in the language's digits.
std::string release_day(std::string_view date) {
  int year = 0;
  unsigned month = 0, day = 0;
  if (date.size() == 10 && std::sscanf(std::string(date).c_str(), "%4d-%2u-%2u", &year, &month, &day) == 3 &&
      month >= 1 && month <= 12 && day >= 1 && day <= 31)
    return regional::format_date(regional::current(), {year, month, day});
  return i18n::in_language_digits(date);
}

}  // namespace

std::string have_line(bool package_managed) {
  const std::string version = i18n::in_language_digits(build::kVersion);
  if (package_managed) {
    return filled("You have version {version}, from your system's package manager: update it there.",
                  {{"version", version}});
  }
  return filled("You have version {version}.", {{"version", version}});
}

Captions captions_of(const app::App& app) {
  const UpdateDialog& dialog = *app.slots->updates.dialog;
  switch (dialog.check.kind) {
    case CheckKind::failed: return {"Retry", "OK"};
    case CheckKind::checking:
    case CheckKind::up_to_date: return {std::nullopt, "OK"};
    case CheckKind::available: break;
  }
  if (updates::package_managed(updates::install_kind_of(app.slots->updates))) return {std::nullopt, "OK"};
  if (installable(app, dialog) && dialog.message != UpdateDialog::Message::failed) {
    const bool running = dialog.job != nullptr;
    return {"Update now", running ? "Cancel" : "Later", !running, !(running && dialog.job->installing())};
  }
  return {"Download", "Later"};
}

bool update_body(dialog::BodyContext& b, app::App& app) {
  UpdateDialog& dialog = *app.slots->updates.dialog;
  const float base = dialog.check.kind == CheckKind::available ? kReleaseHeight : kCheckingHeight;
  // The lines the window needs beyond its own height: a failed check's whole error, a message
  // above the buttons; a line cut short with the rest in a tooltip was not read from the keyboard.
  // The buttons stand below them from this frame on, and the window takes the height by the next.
  float needed = 0;
  widgets::MirrorScope span(b.x, b.at_x(kWindowWidth), b.right_to_left);
  const theme::ThemePalette& palette = theme::current_palette();

  switch (dialog.check.kind) {
    case CheckKind::checking: dialogs::paint_line(b, kLeft, 24, i18n::tr("Checking for updates...")); break;
    case CheckKind::up_to_date:
      (void)dialogs::paint_wrapped_lines(
          b, kLeft, 24, filled("You have the latest version of Zaro Download ({version}).",
                 {{"version", i18n::in_language_digits(build::kVersion)}}),
          kRight);
      break;
    case CheckKind::failed: {
      const std::size_t lines = wrapped_message(
          b, 24, filled("Updates could not be checked: {error}", {{"error", dialog.check.error}}), Role::text);
      needed = 13 * static_cast<float>(std::max<std::size_t>(lines, 1) - 1);
      break;
    }
    case CheckKind::available: {
      const updates::ReleaseInfo& release = dialog.check.release;
      cut_line(b, kLeft, 24,
               filled("Zaro Download {version} is available (released {date}).",
                      {{"version", i18n::in_language_digits(release.version)}, {"date", release_day(release.date)}}),
               Role::text, "update-line");
      cut_line(b, kLeft, 42, have_line(updates::package_managed(updates::install_kind_of(app.slots->updates))), Role::text,
               "update-have");
      dialogs::paint_line(b, kLeft, 66, i18n::tr("What's new:"));
      const widgets::RectF frame = widgets::mirror_rect({b.at_x(kLeft), b.at_y(74), b.at_x(kRight), b.at_y(206)});
      paint::sunken_frame(b.painter, frame, paint::FieldState::read_only);
      winui::scroll_area(ImGui::GetID("update-notes"), {b.at_x(kLeft + 2), b.at_y(76), b.at_x(kRight - 2), b.at_y(204)},
                         updates::release_notes_text(release.notes), palette[Role::text], 13, false);
      // A message under the notes, the buttons below it.
      if (const auto message = message_of(dialog)) {
        const std::size_t lines = wrapped_message(b, 221, message->first, message->second);
        needed = 13 * static_cast<float>(lines) + 4;
      }
      break;
    }
  }
  // The buttons from the right edge, each as wide as its caption.
  const Captions captions = captions_of(app);
  const std::vector<Button> buttons = button_list(captions.first, captions.last);
  std::vector<float> lefts(buttons.size());
  float right = kRight;
  for (std::size_t i = buttons.size(); i-- > 0;) {
    lefts[i] = right - button_width(b, i18n::tr(buttons[i].label));
    right = lefts[i] - kGap;
  }
  const float status_right = std::min(266.0f, (lefts.empty() ? kRight : lefts.front()) - 8);
  // A check box whose caption is wider than the room beside the buttons takes a line of its own
  // above them, as wide as the window.
  const bool box_above =
      !dialog.job && winui::fit_check_caption(b.text.measure(), i18n::tr("Check for updates at every start"),
                                              b.at_x(kLeft), b.at_x(status_right) - b.pt(5))
                         .cut;
  if (box_above) needed += kBoxLine;
  dialogs::keep_grown("updates", needed);
  const float row = base + needed - 32;
  if (box_above) {
    status_area(b, app, dialog, row - kBoxLine, kRight);
  } else {
    status_area(b, app, dialog, row, status_right);
  }

  const widgets::FrameInput& in = widgets::current_input();
  const bool installing = dialog.job && dialog.job->installing();
  bool first_pressed = false, last_pressed = false;
  std::uint32_t default_id = 0;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const bool is_first = captions.first && i == 0;
    const bool enabled = is_first ? captions.first_enabled : captions.last_enabled;
    const bool is_default = is_first || !captions.first;
    const auto kind = !enabled ? winui::ButtonKind::disabled
                               : (is_default ? winui::ButtonKind::default_button : winui::ButtonKind::normal);
    const float width = button_width(b, i18n::tr(buttons[i].label));
    const auto pressed = dialogs::dialog_button(b, lefts[i], row, width, buttons[i].label, kind);
    if (is_default && enabled) default_id = winui::control_id("button", b.at_x(lefts[i]), b.at_y(row));
    const bool chosen = enabled && (pressed.clicked || (is_default && widgets::enter_pressed(in)));
    (is_first ? first_pressed : last_pressed) |= chosen;
  }
  keep_focus_on_a_control(default_id);
  if (dialog.job) window::repaint_after(100ms);

  if (first_pressed) {
    const std::string& label = *captions.first;
    if (label == "Retry") updates::retry_update_check(app);
    if (label == "Update now") {
      if (const auto file = installable(app, dialog)) updates::start_update(app, *file);
    }
    if (label == "Download") {
      if (updates::open_release_page(dialog.check.release.page, crash::project_code_host())) return true;
      dialog.message = UpdateDialog::Message::page_refused;  // the window stays and says why
    }
    window::repaint_after(0ms);
    return false;
  }
  if (last_pressed) {
    if (captions.last == "Cancel") {
      dialog.job.reset();
      return false;
    }
    return true;
  }
  return widgets::escape_pressed(in) && !installing;
}

void run_update_window(app::App& app) {
  if (!app.slots->updates.dialog) return;
  UpdateDialog& dialog = *app.slots->updates.dialog;
  if (dialog.check_slot) {
    UpdateCheck got = dialog.check_slot->get();
    if (got.kind != CheckKind::checking) {
      dialog.check = std::move(got);
      dialog.check_slot.reset();
    }
  }
  if (dialog.job) {
    if (auto outcome = dialog.job->take_result()) {
      dialog.job.reset();
      using OutKind = updates::UpdateOutcome::Kind;
      if (outcome->kind == OutKind::failed) {
        dialog.message = UpdateDialog::Message::failed;
        dialog.error = outcome->error;
      } else if (outcome->kind == OutKind::opened) {
        dialog.message = UpdateDialog::Message::opened;
      } else if (const auto started = platform::spawn_quiet(outcome->command); !started) {
        dialog.message = UpdateDialog::Message::failed;
        dialog.error = std::strerror(started.error());
      } else {
        window_logger().info("the updated program started: the program exits");
        updates::close_update_window(app);
        app.exit_requested = true;
        return;
      }
    }
  }
  // Found by the automatic check while a power-off counts down: the countdown must stay in sight
  // and keep the screen to itself (a window shown later stacks over it), so the window waits until
  // the countdown is gone.
  if (dialog.raise && app.power_deadline) return;
  const float grown = dialogs::grown_height("updates").value_or(0);
  const float height = (dialog.check.kind == CheckKind::available ? kReleaseHeight : kCheckingHeight) + grown;
  const auto closed = dialog::show_dialog<bool>(
      dialogs::dialog_request("updates", "Check for updates", kWindowWidth, height),
      [&app](dialog::BodyContext& b) -> std::optional<bool> {
        if (!app.slots->updates.dialog) return true;
        return update_body(b, app) ? std::optional<bool>(true) : std::nullopt;
      },
      true);
  if (closed && *closed) {
    updates::close_update_window(app);
    return;
  }
  // Opened by the automatic check: brought forward once its window exists.
  if (app.slots->updates.dialog && app.slots->updates.dialog->raise) {
    if (const std::uint64_t target = dialog::dialog_window("updates"); target != 0) {
      window::command_window(target, window::WindowCommand::restore);
      if (!process::offscreen()) window::command_window(target, window::WindowCommand::focus);
      app.slots->updates.dialog->raise = false;
    }
  }
}

}  // namespace updatedlg
