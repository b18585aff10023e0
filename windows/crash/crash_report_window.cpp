/*
 * Offers a crash report left unseen in the data folder, once per App, in a window where it can be
 * read, copied or sent. The first pass looks for the report, starts a worker for it and fills the
 * App's slot; later passes only draw while the slot is filled. The worker leaves its findings in a
 * `ReportShared` behind a mutex, and each frame's body collects them before drawing. Sending goes
 * through the clipboard, the browser and the file manager, and closing empties the slot.
 */
#include "windows/crash/crash_report_window.h"

#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>

#include "app/actions/show_in_folder.h"
#include "app/app.h"
#include "app/slots/window_slots.h"
#include "texts/ui_language.h"
#include "core/log.h"
#include "ipc/data_folder.h"
#include "store/launch.h"
#include "ui/controls/button_positions.h"
#include "ui/controls/context_menus.h"
#include "ui/controls/headline_box.h"
#include "ui/controls/multiline_edit.h"
#include "ui/controls/scroll_area.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "ui/text/style_shapers.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/window/window_shell.h"
#include "windows/crash/issue_search.h"
#include "windows/crash/report_file.h"
#include "windows/crash/report_symbols.h"
#include "windows/crash/report_texts.h"
#include "windows/dialogs/body_parts.h"
#include "windows/dialogs/dialog_request.h"

namespace crashui {
namespace {

using theme::Role;

constexpr std::string_view kId = "crash-report";
// In points; `kRight` leaves the same margin as the left edge: 620 - 16 = 604.
constexpr float kWidth = 620, kHeight = 540, kRight = 604;

logging::Logger logger() { return logging::get("zarodownload::crashui"); }

// What the window read and what its worker finds, behind the App slot's `state`.
struct Shown {
  // `text` is replaced once the worker delivers its readable version, so the view and both
  // clipboard copies use whichever is current.
  crash::ReportRecord report;
  crash::CodeHost host;
  // Shared with the worker thread; read or change its contents only with its `mutex` held.
  std::shared_ptr<ReportShared> worker;
};

// Closing is the only answer; the body returns nullopt to stay open for another frame.
enum class Outcome : std::uint8_t { close };

// With a known issue, the report goes to the clipboard and the issue's page opens. Otherwise the
// filled-in form opens and the folder shows the report's file to drag in. `found` is also empty
// while no search result has arrived, so an early press takes the form path.
void send(app::CrashReportWindow& slot, const Shown& shown, const std::optional<github::Found>& found) {
  if (found) {
    winui::copy_text(combined_text(slot.what, shown.report.text));
    launch::open_with_system(found->html_url);
    slot.notice = std::string(i18n::tr("The report is on your clipboard: paste it in a comment on the issue."));
  } else {
    launch::open_with_system(issue_form_address(shown.report, slot.what, shown.host));
    app::show_in_folder(shown.report.path);
    slot.notice = std::string(
        i18n::tr("The form opened in your browser. Drag the report's file (and the .dmp, if you chose to) into it, "
                 "then submit."));
  }
  // On both paths the dump is only shown in its folder, and only if the box was ticked; nothing
  // here uploads it.
  if (slot.attach_dump && shown.report.dump) app::show_in_folder(*shown.report.dump);
  logger().info("crash report sent to the browser ({})", shown.report.signature);
}

std::optional<Outcome> report_body(dialog::BodyContext& b, app::CrashReportWindow& slot, Shown& shown) {
  // Positions below are written left to right; `mirror_rect` takes only a rectangle and relies on
  // this scope for the span to flip in, so it must last for the whole body.
  widgets::MirrorScope span(b.x, b.at_x(kWidth), b.right_to_left);
  const theme::ThemePalette& palette = theme::current_palette();
  ReportProgress progress;
  {
    // Held just long enough to copy the progress and take the text, so the worker never waits for
    // drawing.
    std::lock_guard lock(shown.worker->mutex);
    progress = shown.worker->progress;
    if (shown.worker->readable_text) {
      shown.report.text = std::move(*shown.worker->readable_text);
      // A moved-from optional still has a value; without the reset the next frame would overwrite
      // the report with the emptied string.
      shown.worker->readable_text.reset();
    }
  }
  const crash::ReportRecord& report = shown.report;

  dialogs::paint_program_icon(b.painter, widgets::mirror_rect({b.at_x(16), b.at_y(16), b.at_x(48), b.at_y(48)}));
  // Opened at the next start: the program it is about is no longer running.
  text::TextPainter bold(text::bold_shaper());
  bold.set_right_to_left(b.right_to_left);
  const std::string_view head = i18n::tr(headline(report.kind, false, report.state.recovered));
  dialogs::record_text(bold.paint(b.painter.list, b.at_x(60), b.at_y(30), head, dialogs::text_colour(), b.right_to_left),
                       head);
  dialogs::paint_wrapped_lines(
      b, 60, 50,
      i18n::tr("A report was saved. Sending it to the developers on GitHub helps them fix this; you can read "
               "everything it holds below first. This window asks GitHub whether the problem is known, sending "
               "only the report's signature; nothing else is sent by itself: Send opens the report form in your "
               "browser, filled in, for you to check and submit."),
      kRight);
  dialogs::paint_line(b, 16, 118, i18n::tr("What were you doing when it happened? (optional)"));
  const winui::EditResponse what =
      winui::multiline_edit({b.at_x(16), b.at_y(124), b.at_x(kRight), b.at_y(182)}, slot.what, "crash-what", true);
  dialogs::paint_line(b, 16, 202, i18n::tr("The report"));
  // 15 whole lines of 14 points: a taller area would show the top of a 16th line under its clip.
  paint::sunken_frame(b.painter, widgets::mirror_rect({b.at_x(16), b.at_y(208), b.at_x(kRight), b.at_y(430)}),
                      paint::FieldState::read_only);
  // The arrows, Page Up, Page Down, Home and End scroll the report from anywhere in the window, so
  // that it can be read through before it is sent; the box above keeps them while it is typed in.
  winui::scroll_area(ImGui::GetID("crash-report-text"), {b.at_x(18), b.at_y(210), b.at_x(602), b.at_y(428)},
                     report.text, palette[Role::text], 14, !what.focused);

  // A notice from a button outranks the search status, and from then on stays in its place.
  const std::optional<std::string> status = slot.notice ? slot.notice : status_line(progress);
  if (status) {
    dialogs::record_text(paint::label_with_tip(b.painter, b.text, b.at_x(16), b.at_y(452), *status,
                                               palette[Role::text], b.at_x(kRight),
                                               paint::full_text_id({"crash-status"}))
                             .rect,
                         *status);
  }
  // With the error code, a failed lookup hides the checkbox instead of throwing in the middle of a
  // frame.
  std::error_code ec;
  if (report.dump && std::filesystem::exists(*report.dump, ec)) {
    (void)dialogs::dialog_check(b, 16, 462, slot.attach_dump,
                                "Also attach the crash data (.dmp): it may hold addresses, cookies and passwords");
  }

  const std::string_view first = progress.found ? "Open the reported issue" : "Send on GitHub";
  // Designed x and width: 16 + 170 + 6 = 192 and 192 + 110 + 6 = 308 leave gaps of 6, and Close
  // ends at 542 + 62 = 604, `kRight`. `placed` is read by index below, so keep the order the same.
  const winui::DesignedButton row[] = {{first, 16, 170}, {"Copy report", 192, 110}, {"Open folder", 308, 110},
                                       {"Close", 542, 62}};
  const auto placed = winui::fit_button_positions(b.text.measure(), row, 6, 16, 260, 1 / b.scale);
  const auto send_button =
      dialogs::dialog_button(b, placed[0].x, 500, placed[0].width, first, winui::ButtonKind::default_button);
  const auto copy = dialogs::dialog_button(b, placed[1].x, 500, placed[1].width, "Copy report", winui::ButtonKind::normal);
  const auto folder =
      dialogs::dialog_button(b, placed[2].x, 500, placed[2].width, "Open folder", winui::ButtonKind::normal);
  const auto close = dialogs::dialog_button(b, placed[3].x, 500, placed[3].width, "Close", winui::ButtonKind::normal);

  // Uses the same copy of the progress as the label, so a result arriving during this frame cannot
  // make the button do something other than it says.
  if (send_button.clicked) send(slot, shown, progress.found);
  if (copy.clicked) {
    winui::copy_text(combined_text(slot.what, report.text));
    slot.notice = std::string(i18n::tr("The report is on your clipboard."));
  }
  if (folder.clicked) app::show_in_folder(report.path);
  if (close.clicked || widgets::escape_pressed(widgets::current_input())) return Outcome::close;
  return std::nullopt;
}

void open_if_left(app::App& app, const std::filesystem::path& data_folder, const crash::CodeHost& host) {
  if (app.slots->crash_report_checked) return;
  // Set before anything can fail, so an absent or unreadable report is not looked for again on
  // every pass.
  app.slots->crash_report_checked = true;
  const auto path = unseen_report(data_folder);
  if (!path) return;
  // Marked before it is read, so a report that fails to read counts as shown too.
  mark_shown(data_folder, *path);
  auto report = read_report_file(*path);
  if (!report) return;
  auto shown = std::make_shared<Shown>();
  // Must come before the report is moved into `shown`, since it needs the signature and a copy of
  // the record. The callback owns copies of all it uses because it can run after this function
  // returns; early results wait in the shared state for the first frame.
  shown->worker = start_issue_search(report->signature, host, [] { window::wake_ui(); },
                                     [record = *report, data_folder, host](ReportShared& shared) {
                                       fetch_report_symbols(shared, record, data_folder, host,
                                                            [] { window::wake_ui(); });
                                     });
  shown->report = std::move(*report);
  shown->host = host;
  // The slot keeps `state` without its type; the cast in the body relies on it being a `Shown`.
  app.slots->crash_report = app::CrashReportWindow{.state = shown};
  logger().info("window opened: crash-report");
}

}  // namespace

void run_crash_report_window(app::App& app, const std::filesystem::path& data_folder, const crash::CodeHost& host) {
  open_if_left(app, data_folder, host);
  if (!app.slots->crash_report) return;
  app::App* owner = &app;
  const auto outcome = dialog::show_dialog<Outcome>(
      dialogs::dialog_request(kId, "ZARO Download crash report", kWidth, kHeight),
      [owner](dialog::BodyContext& b) -> std::optional<Outcome> {
        // The slot is looked up afresh on each call, and the local pointer keeps `Shown` alive
        // until the body returns.
        if (!owner->slots->crash_report) return Outcome::close;
        const auto shown = std::static_pointer_cast<Shown>(owner->slots->crash_report->state);
        return report_body(b, *owner->slots->crash_report, *shown);
      },
      Outcome::close);
  if (outcome) app.slots->crash_report.reset();
}

void run_crash_report_window(app::App& app) {
  if (const auto folder = ipc::data_dir()) {
    run_crash_report_window(app, *folder, report_code_host());
  } else {
    // Counts as having looked: if a later pass does find a data folder, no window opens.
    app.slots->crash_report_checked = true;
  }
}

}  // namespace crashui
