/*
 * Runs one frame of the Scheduler window and passes its results to the App. The App is read-only
 * to the body, which edits the shared state's copies and queues requests for the actions its
 * buttons ask for. After the body, the same frame runs the name prompt or the delete question if
 * the state holds one, then takes the requests out and carries them out. Scroll positions and
 * field focus live in one static record, which has to be reset when the row changes or the window
 * closes. The selected row ties the parts together: an index below the queue count is a queue, and
 * the count itself is the limits row.
 */
#include "windows/scheduler/scheduler_window.h"
#include "app/slots/window_slots.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/actions/project_pages.h"
#include "app/jobs/jobs.h"
#include "app/queues/queue_marks.h"
#include "app/scheduler/open_scheduler.h"
#include "app/scheduler/scheduler_state.h"
#include "app/queues/queue_names.h"
#include "core/white_space.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"
#include "texts/language_digits.h"
#include "store/launch.h"
#include "ui/controls/button_positions.h"
#include "ui/controls/check_box.h"
#include "ui/controls/number_box.h"
#include "ui/controls/tab_sheet.h"
#include "ui/icons/row_icons.h"
#include "ui/icons/tinted_image.h"
#include "ui/icons/toolbar_pictures.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "windows/dialogs/body_parts.h"
#include "windows/dialogs/confirm_window.h"
#include "windows/dialogs/dialog_request.h"
#include "windows/scheduler/files_page.h"
#include "windows/scheduler/name_prompt.h"
#include "windows/scheduler/row_list.h"
#include "windows/scheduler/schedule_page.h"
#include "scheduler/wake_state.h"

namespace scheduler {
namespace {

constexpr float kWindowWidth = 651, kWindowHeight = 505;
constexpr int kSchedulerPicture = 8;  // the toolbar's Scheduler picture

// What the window keeps between frames beside the App's copies; one Scheduler window at a time.
struct WindowMemory {
  PageMemory page{};
  // First rows in view of the two lists. Choosing a row zeroes only the files' one, so the tree
  // keeps its scroll position, even from one opening of the window to the next.
  std::size_t tree_first = 0, files_first = 0;
  bool prompt_focused = false;
};
WindowMemory& memory() {
  static WindowMemory m;
  return m;
}

// Drops the focus, the calendar and the time edit state together, since they describe fields of
// the queue shown until now.
void forget_fields() {
  memory().page = PageMemory{};
}

// Also called with the row already selected, after a queue is made or deleted: the index may then
// stand for another queue, so the file selection, scroll position and field state of the old one
// must go.
void choose_row(app::SchedulerState& s, std::size_t row) {
  s.selected_row = row;
  s.file_selection.reset();
  memory().files_first = 0;
  forget_fields();
}

// Names rather than indexes, because the window's copies can hold queues the App does not have
// yet, or lack ones it still has, so the positions in the two lists need not match.
std::vector<std::string> running_names(const app::App& app) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < app.queues.size(); ++i)
    if (app::queue_running(app, i)) names.push_back(app.queues[i].name);
  return names;
}

// The wake support (asked every frame; the answer is cached for 2 s), the timer's last failure and
// the App's local wall time.
WakeView wake_view(const app::App& app) {
  WakeView view;
  // The App's own support function goes first when there is one, which lets a test put its answer
  // in; otherwise the platform is asked.
  view.support = app.wake_state && app.wake_state->support ? app.wake_state->support() : platform::wake_support();
  if (app.wake_state) view.last_error = app.wake_state->last_error;
  view.now = wake::local_now(app.clocks.wall());
  return view;
}

void queue_tree(dialog::BodyContext& b, app::SchedulerState& s) {
  const auto& colours = theme::current_palette();
  std::vector<RowNode> rows;
  for (const store::Queue& q : s.queues) rows.push_back({app::shown_queue_name(q.name), {}});
  // The limits row has to stay last: its index equals the number of queues, and the icon choice,
  // the page choice and the Delete button all rely on that.
  rows.push_back({std::string(i18n::tr("Download limits")), {}});
  const auto out = row_list(b, "sched-tree", 11, 44, 184, 463, 16, rows, s.selected_row, memory().tree_first,
                            [&](const RowPaint& at) {
                              const std::size_t r = at.row;
                              // The limits row is tested first, as its index is one past the end
                              // of the queues.
                              const char* icon = r == s.queues.size() ? "folder_delete" : s.queues[r].sync ? "folder_link" : "folder";
                              icons::paint_row_icon(b.painter, icons::Themed{icon, icon}, b.at_x(16), at.top);
                              const auto colour = colours[at.selected && at.focused ? theme::Role::selection_text : theme::Role::text];
                              (void)paint::label_with_tip(b.painter, b.text, b.at_x(36), at.top + b.pt(12), rows[r].name, colour,
                                                          at.text_right, paint::full_text_id({"sched-tree", std::to_string(r)}));
                            });
  if (out.chosen) choose_row(s, *out.chosen);
}

void heading(dialog::BodyContext& b, const store::Queue& q) {
  const std::string name = app::shown_queue_name(q.name);
  const float w = b.text.width(name) / b.scale;
  // Centred on 412 but kept right of the separator at 197. A name 100 wide starts at 362; one 500
  // wide would start at 162, so it starts at 203 and is cut at 640.
  const float x = std::max(203.0f, 412 - w / 2);
  // Cut, it shows the whole name while the pointer rests on it.
  (void)paint::label_with_tip(b.painter, b.text, b.at_x(x), b.at_y(15), name, dialogs::text_colour(), b.at_x(640),
                              paint::full_text_id({"sched-header"}));
}

constexpr std::string_view kHelpPage = "queues-and-scheduler.md#the-scheduler-window";

// The button row's designed places; fitted to the translated captions, its right end kept.
constexpr winui::DesignedButton kButtons[] = {{"&New queue", 21, 73}, {"&Delete", 102, 73}, {"&Start now", 216, 73},
                                              {"S&top", 297, 73},     {"&Help", 390, 73},   {"&Apply", 484, 73},
                                              {"&Close", 565, 73}};

// The limits sentence laid out as the language writes it: its two lines at their places, a number
// box where each of "{mb}" and "{hours}" stands, in whichever line and order the translation puts
// them. A box its translation leaves out ends the last line, so both numbers stay editable.
void limits_sentence(dialog::BodyContext& b, app::SchedulerState& s, palette::Colour colour) {
  const std::string sentence(i18n::tr("Download no more than {mb} MBytes\nevery {hours} hours"));
  const std::size_t br = sentence.find('\n');
  // A translation without a line break is all first line. The second is then empty, but it still
  // runs below and takes the boxes not yet placed.
  const std::string lines[2] = {sentence.substr(0, br), br == std::string::npos ? "" : sentence.substr(br + 1)};
  struct Box {
    std::string_view key;
    std::string* text;
    std::int64_t most;
    bool placed = false;
  };
  // The boxes edit the state's texts in place. The limits agree with the 6 and 3 digits that
  // limits_page keeps, so raising one means changing the other too.
  Box boxes[2] = {{"{mb}", &s.limits_mb_text, 999999}, {"{hours}", &s.limits_hours_text, 999}};
  const float ys[2] = {77, 108};
  // A view into `lines`, as `rest` and `name` can be, so `lines` must outlive the loop.
  std::string_view last_name;
  for (int i = 0; i < 2; ++i) {
    std::string_view rest = lines[i];
    float x = 256;
    const auto paint_text = [&](std::string_view text) {
      // A run of blanks is not painted and does not move x; the gaps of 4 around a box do the
      // spacing.
      if (white_space::trim(text).empty()) return;
      dialogs::record_text(b.text.paint(b.painter.list, b.at_x(x), b.at_y(ys[i]), text, colour, b.right_to_left), text);
      // Text is measured in scaled units, while x counts in the window's design units, hence the
      // division.
      x += b.text.width(text) / b.scale;
    };
    while (true) {
      // The nearest box still to place in what is left of the line.
      Box* next = nullptr;
      std::size_t at = std::string_view::npos;
      for (Box& box : boxes) {
        // A box already placed counts as not found, so a placeholder repeated in a translation
        // gets no second box and is painted as text.
        const std::size_t found = box.placed ? std::string_view::npos : rest.find(box.key);
        // Not found is the largest value of the type, so the strict comparison lets only a real
        // match win, and the leftmost one.
        if (found < at) at = found, next = &box;
      }
      const bool last_line = i == 1;
      // Leftovers wait for the last line, as a placeholder missing from the first may still come
      // in the second. With `at` at the end of the text, all that remains is painted before the
      // box.
      if (next == nullptr && last_line) {
        for (Box& box : boxes)
          if (!box.placed) next = &box;
        at = rest.size();
      }
      if (next == nullptr) break;
      const std::string_view before = rest.substr(0, at);
      paint_text(before);
      // Steps over the placeholder too, but only if there was one: a box added at the end of the
      // line has no key in the text to skip.
      rest.remove_prefix(std::min(rest.size(), at + (at < rest.size() ? next->key.size() : 0)));
      const float box = x + 4;
      // Wide enough for its largest number in the language's digits, and never narrower than designed.
      const std::string widest = i18n::in_language_digits(std::to_string(next->most));
      const float width = std::max(36.0f, b.text.width(widest) / b.scale + 10);
      (void)winui::number_box({b.at_x(box), b.at_y(ys[i] - 16), b.at_x(box + width), b.at_y(ys[i] + 4)}, *next->text, 1,
                              next->most, s.limits_on);
      // Each box is named by the words before it, as the sentence reads; by those after it where a
      // language puts the number first, or where the words before it named the other box.
      std::string_view name = white_space::trim(before);
      // For "{hours} A {mb} B" the hours box has nothing before it and takes "A", the words up to
      // the next brace. The words before the second box are "A" again, equal to last_name, so it
      // takes "B" and the two names differ.
      if (name.empty() || name == last_name) name = white_space::trim(rest.substr(0, std::min(rest.find('{'), rest.size())));
      dialogs::name_last_control(name);
      last_name = name;
      next->placed = true;
      // Text or a box that follows starts 4 past this one: with x at 256 and the least width of
      // 36, the box spans 260 to 296 and x becomes 300.
      x = box + width + 4;
    }
    paint_text(rest);
  }
}

void limits_page(dialog::BodyContext& b, app::SchedulerState& s) {
  (void)dialogs::dialog_check(b, 239, 33, s.limits_on, "Download limits");
  const auto colour = theme::current_palette()[s.limits_on ? theme::Role::text : theme::Role::text_disabled];
  limits_sentence(b, s, colour);
  (void)dialogs::dialog_check(b, 239, 127, s.limits_warn, "Show warning before stopping downloads", s.limits_on);
  // Only digits are kept, at most 6 and 3 of them.
  const auto digits = [](std::string& t, std::size_t n) {
    // Filter first, cut second: "12a3456789" becomes "123456789" and then "123456", while cutting
    // first would leave only "12345". An empty text stays empty here and is not turned into a
    // number.
    std::erase_if(t, [](char c) { return c < '0' || c > '9'; });
    if (t.size() > n) t.resize(n);
  };
  digits(s.limits_mb_text, 6);
  digits(s.limits_hours_text, 3);
}

// One frame of the body; true when the window is to close.
bool window_body(dialog::BodyContext& b, app::SchedulerState& s, const app::App& app) {
  widgets::MirrorScope span(b.x, b.at_x(kWindowWidth), b.right_to_left);
  const std::vector<std::string> running = running_names(app);
  // While a child window is due, the body is still drawn in full, but the early return further
  // down ignores its buttons and Escape.
  const bool child_open = s.name_prompt.has_value() || s.delete_confirm.has_value();
  const std::size_t n = s.queues.size();
  icons::paint_tinted_image(b.painter, icons::toggle_icon_image(kSchedulerPicture, true),
                            widgets::mirror_rect({b.at_x(11), b.at_y(7), b.at_x(43), b.at_y(39)}));
  dialogs::paint_line(b, 74, 34, i18n::tr("Queues"));
  queue_tree(b, s);
  const auto placed = winui::fit_button_positions(b.text.measure(), kButtons, 8, 21, 200, 1 / b.scale);
  // The index counts in the order of kButtons, and `placed` runs parallel to it, so a reordered
  // table needs new numbers in the calls below.
  const auto button = [&](std::size_t i, winui::ButtonKind kind) {
    return dialogs::dialog_button(b, placed[i].x, 472, placed[i].width, kButtons[i].caption, kind);
  };
  const auto new_queue = button(0, winui::ButtonKind::normal);
  // The first two rows are the built-in queues and row n is the limits, so with three queues only
  // row 2 can be deleted.
  const bool deletable = s.selected_row >= 2 && s.selected_row < n;
  const auto remove = button(1, deletable ? winui::ButtonKind::normal : winui::ButtonKind::disabled);
  // The line between the queues and the page stops above the buttons when fitted ones reach it.
  const bool crowded = placed[1].x + placed[1].width > 193 || placed[2].x < 201;
  // The short line ends at 11 + 455 = 466, above the buttons at 472; the long one runs on to 493,
  // between them.
  paint::etched_vseparator(b.painter, b.at_x(197), b.at_y(11), b.pt(crowded ? 455 : 482));

  const bool is_queue = s.selected_row < n;
  if (is_queue) {
    heading(b, s.queues[s.selected_row]);
    static const std::vector<winui::DesignedTab> tabs{{"Schedule", 213, 271, 215, 269}, {"Files in the queue", 268, 367, 271, 363}};
    const auto chosen = winui::tab_sheet(b.x, {b.at_x(213), b.at_y(23), b.at_x(641), b.at_y(466)}, tabs, s.tab,
                                         i18n::catalogue(), i18n::current_language());
    if (chosen) s.tab = *chosen;
    widgets::FrameInput& keys = widgets::current_input();
    const widgets::TabSwitch switched = widgets::tab_switch_keys(keys);
    // With two tabs, next and previous both mean the other one. A click on a tab in the same frame
    // wins over the keys.
    if (!chosen && (switched.next || switched.previous)) s.tab = 1 - s.tab;
    if (s.tab == 0) {
      // `forms` runs parallel to `queues`, so the one index must be valid in both.
      schedule_page(b, s.queues[s.selected_row], s.forms[s.selected_row], app::local_today(app), memory().page,
                    wake_view(app));
    } else {
      files_page(b, s, app, memory().files_first);
    }
  } else {
    limits_page(b, s);
  }
  // Short-circuits on the limits row, where selected_row is no valid index into the queues.
  const bool runs = is_queue && std::ranges::find(running, s.queues[s.selected_row].name) != running.end();
  const auto start = button(2, is_queue && !runs ? winui::ButtonKind::normal : winui::ButtonKind::disabled);
  const auto stop = button(3, runs ? winui::ButtonKind::normal : winui::ButtonKind::disabled);
  const auto help = button(4, winui::ButtonKind::normal);
  // Compared after the page has run, so an edit made in this frame enables Apply in this frame.
  const bool changed = !(app::collect_changes(s) == s.saved);
  const auto apply = button(5, changed ? winui::ButtonKind::normal : winui::ButtonKind::disabled);
  const auto close = button(6, winui::ButtonKind::normal);
  if (child_open) return false;
  if (help.clicked)
    launch::open_with_system(app::help_page_address(kHelpPage, i18n::catalogue().language_code(i18n::current_language())));
  if (new_queue.clicked) app::open_name_prompt(s);
  if (remove.clicked && deletable) {
    // The two characters are Unicode's first strong isolate and its closing mark: a name written
    // in the other direction then leaves the order of the sentence around it alone.
    const std::string name = "\u2068" + std::string(i18n::tr(s.queues[s.selected_row].name)) + "\u2069";
    s.delete_confirm = app::QueueDeletion{
        s.selected_row, intl::fill_placeholders(i18n::tr("Delete the queue \"{queue}\"? Its downloads stay in the list."), {{"queue", name}})};
  }
  if (apply.clicked && changed) app::apply_changes(s);
  if (start.clicked && is_queue && !runs) {
    // The edits are applied before the start is requested, so the queue starts with what the
    // window shows, and one just made is handed over first.
    app::apply_changes(s);
    s.requests.emplace_back(app::StartQueueNamed{s.queues[s.selected_row].name});
  }
  if (stop.clicked && runs) s.requests.emplace_back(app::StopQueueNamed{s.queues[s.selected_row].name});
  widgets::FrameInput& in = widgets::current_input();
  // With the date field or a time picker focused, Escape only leaves that field and the window
  // stays; the next Escape finds neither focused and closes it.
  if (widgets::escape_pressed(in) && (memory().page.date.focused || memory().page.times.owner)) {
    (void)widgets::key_pressed(in, widgets::Key::escape);
    memory().page.date.focused = false;
    memory().page.times = {};
    return false;
  }
  return close.clicked || widgets::escape_pressed(in);
}

void run_prompt(app::App& app, const std::shared_ptr<app::SchedulerState>& state) {
  app::SchedulerState& s = *state;
  std::vector<std::string> existing;
  // The names as shown, so the prompt gets what the user sees in the tree rather than the stored
  // names.
  for (const store::Queue& q : s.queues) existing.emplace_back(app::shown_queue_name(q.name));
  const auto answer = name_prompt_window(state, std::move(existing), &memory().prompt_focused);
  // No answer means the prompt is still open, and a later frame runs it again from the state.
  if (!answer || !s.name_prompt) return;
  // A copy, because confirm_queue_name may clear the optional that holds the text.
  const std::string text = *s.name_prompt;
  memory().prompt_focused = false;
  if (*answer) {
    app::confirm_queue_name(s, text, app::local_today(app));
    // A name_prompt still set means the name was not taken, and the prompt comes back in the next
    // frame with the view left alone.
    if (!s.name_prompt) choose_row(s, s.selected_row);
  } else {
    s.name_prompt.reset();
    s.joining.clear();
  }
}

// Needs delete_confirm to be set, which the caller checks. The request is built anew each frame,
// and without an answer the state is left as it is, so the question stays open.
void run_delete_question(app::SchedulerState& s) {
  app::ConfirmRequest question{.title = "Delete queue", .message = s.delete_confirm->message,
                               .step = app::ConfirmRequest::Step::delete_queue, .target = s.delete_confirm->index};
  const auto answer = dialogs::confirm_window(question);
  if (!answer) return;
  if (*answer == dialogs::Answer::yes) {
    app::confirm_delete(s);
    choose_row(s, s.selected_row);
  } else {
    s.delete_confirm.reset();
  }
}

}  // namespace

void run_scheduler_window(app::App& app) {
  if (!app.slots->scheduler) return;
  // A second owner: the slot is emptied below when the window closes, while the state is still in
  // use here.
  std::shared_ptr<app::SchedulerState> state = app.slots->scheduler;
  // Before the body runs, so that the frame is drawn from copies that already hold what changed
  // elsewhere in the App.
  app::merge_outside_changes(*state, app);
  const dialog::DialogRequest request = dialogs::dialog_request("scheduler", "Scheduler", kWindowWidth, kWindowHeight);
  const app::App* reader = &app;
  const auto closed = dialog::show_dialog<bool>(
      request,
      [state, reader](dialog::BodyContext& b) -> std::optional<bool> {
        if (window_body(b, *state, *reader)) return true;
        // No value keeps the window open; only a returned value ends it and makes `closed` true.
        return std::nullopt;
      },
      true);
  if (state->name_prompt) run_prompt(app, state);
  if (state->delete_confirm) run_delete_question(*state);
  if (closed) {
    forget_fields();
    memory().prompt_focused = false;
    // Must come before the requests are taken out below, so that whatever applying queues goes out
    // with this frame: the state is dropped right after.
    app::apply_changes(*state);
  }
  std::vector<app::SchedulerAction> requests = std::move(state->requests);
  // A moved-from vector has no specified content, so it is emptied explicitly; otherwise old
  // requests could run again in the next frame.
  state->requests.clear();
  // The slot is emptied before the actions run, so on closing they already find no Scheduler
  // window open.
  if (closed) app.slots->scheduler.reset();
  app::carry_out(app, std::move(requests));
}

}  // namespace scheduler
