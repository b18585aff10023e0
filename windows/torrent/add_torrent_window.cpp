/*
 * Draws the "Add torrent" window and carries it from an address to an accepted torrent.
 * run_add_torrent_window creates the form once, takes over lookup answers, shows the dialog and
 * then acts on what the form says; add_torrent_body draws the controls and applies their clicks to
 * that same form. An accept is not an outcome of the dialog: the body's answer becomes the flags
 * start_now and confirmed, and the questions about the folder and existing files come between them
 * and accept_torrent. Layout is written left to right in points, and mirror_rect turns areas round
 * for right-to-left languages.
 */
#include "windows/torrent/add_torrent_window.h"
#include "app/slots/window_slots.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <utility>

#include "app/adding/file_info_ops.h"
#include "texts/number_texts.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"
#include "torrent/listing_progress.h"
#include "ui/controls/button.h"
#include "ui/controls/check_box.h"
#include "ui/controls/context_menus.h"
#include "ui/controls/control_sense.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/edit_focus.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/tree_marks.h"
#include "ui/controls/type_ahead.h"
#include "ui/icons/file_icons.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "ui/paint/text_painters.h"
#include "ui/text/caption.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/node_table.h"
#include "ui/widgets/node_windows.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/clipboard_reader.h"
#include "ui/window/window_shell.h"
#include "core/white_space.h"
#include "windows/adddlg/create_folder_window.h"
#include "windows/adddlg/existing_files_window.h"
#include "windows/dialogs/dialog_request.h"
#include "windows/pickers/file_picker.h"
#include "windows/torrent/peer_search_lines.h"
#include "windows/torrent/busy_indicator.h"

namespace torrentdlg {
namespace {

using theme::Role;

constexpr float kAddTorrentWidth = 600, kAddTorrentHeight = 460;
// The list: its frame, the header's bottom, the rows' height; the middle of the area under the header.
constexpr float kListLeft = 11, kListRight = 589, kListTop = 58, kListBottom = 320, kRowsTop = 79, kRowHeight = 17;
constexpr float kCentreX = 300, kCentreY = 199;
// The key a pick is started under is the key its answer is taken by, so a chosen folder can't end
// up in the address box.
constexpr char kFilePick[] = "torrent-file", kFolderPick[] = "torrent-folder";

palette::Colour colour(Role role) { return theme::current_palette()[role]; }

void text_at(dialog::BodyContext& b, float x, float y, std::string_view text, Role role) {
  b.text.paint(b.painter.list, b.at_x(x), b.at_y(y), text, colour(role), b.right_to_left);
}

// A one-line text centred on the list's middle.
void centred(dialog::BodyContext& b, float y, std::string_view text, Role role) {
  // The width is in the same scaled units as at_x, so half of it is taken off after the
  // conversion, not before.
  const float width = b.text.width(text);
  b.text.paint(b.painter.list, b.at_x(kCentreX) - width / 2, b.at_y(y), text, colour(role), b.right_to_left);
  (void)winui::readable_text(widgets::mirror_rect({b.at_x(kCentreX) - width / 2, b.at_y(y - 12),
                                                   b.at_x(kCentreX) + width / 2, b.at_y(y + 4)}),
                             std::string("torrent-line-") + std::to_string(static_cast<int>(y)), text);
}

// The plural form is chosen by the number itself, while the placeholder receives its formatted
// text; passing the text for both would lose the count the plural rule needs.
std::string files_text(std::uint64_t n) {
  const std::string number = i18n::format_integer(n);
  return intl::fill_placeholders(
      i18n::catalogue().translate_plural(i18n::current_language(), n, "{n} file", "{n} files"), {{"n", number}});
}

// Padding entries are left out, so a torrent with one real file and some padding still counts as a
// single file in the summary and its icon.
std::uint64_t real_files(const torrent::ListedTorrent& listed) {
  return static_cast<std::uint64_t>(std::ranges::count_if(listed.files, [](const auto& f) { return !f.padding; }));
}

// An address of nothing but white space counts as empty, and a second lookup can't start while one
// is running.
bool can_look_up(const torrents::AddTorrentForm& form) { return !form.busy() && !white_space::is_blank(form.address); }

// Decides both whether the accept buttons are enabled and whether Enter accepts. The listing must
// be there, at least one file ticked and the folder not blank.
bool can_accept(const torrents::AddTorrentForm& form) {
  return !form.busy() && form.listing && form.tree.chosen_count() > 0 && !white_space::is_blank(form.folder);
}

// The key is 12 bytes of text without its terminator followed by the 8 bytes of the node number,
// the rest zero. Callers pass the node's number rather than its row, so a check box keeps its
// identity when a folder above it opens or closes.
winui::RowKey node_key(std::uint64_t number) {
  winui::RowKey key{};
  std::memcpy(key.data(), "torrent-node", 12);
  std::memcpy(key.data() + 12, &number, sizeof number);
  return key;
}

// The scroll position lives in the UI state under this key, not in the form; file_tree reads it at
// its start and writes it back at its end.
widgets::WidgetId scroll_key() { return widgets::state_id("torrent-tree", "first-row"); }

// The line under the address: what the window is doing, the error, or the torrent read.
void status_line(dialog::BodyContext& b, const torrents::AddTorrentForm& form, std::chrono::steady_clock::time_point now) {
  // The order of the tests is the priority: a running lookup hides an earlier error, and an error
  // hides the listing.
  if (form.busy()) {
    busy_indicator(b, 18, 46, 6);
    std::string text;
    if (form.is_magnet) {
      // Whole seconds, rounded down: 12.9 seconds shows 12. Without a start time it shows 0.
      const auto seconds = form.lookup_started
                               ? std::chrono::duration_cast<std::chrono::seconds>(now - *form.lookup_started).count()
                               : 0;
      // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
      // unsigned number.
      const std::string number = i18n::format_integer(static_cast<std::uint64_t>(std::max<std::int64_t>(0, seconds)));
      text = intl::fill_placeholders(i18n::tr("Getting the file list from peers...  {n} s"), {{"n", number}});
    } else {
      text = i18n::tr("Reading the torrent...");
    }
    text_at(b, 31, 50, text, Role::text);
    return;
  }
  if (form.error) {
    // In its own direction: an English error keeps its full stop at its end in a right-to-left window.
    (void)paint::label_with_tip(b.painter, b.text, b.at_x(11), b.at_y(50), intl::isolate_first_strong(*form.error),
                                colour(Role::error), b.at_x(589), paint::full_text_id({"torrent-error"}));
    (void)winui::readable_text(widgets::mirror_rect({b.at_x(11), b.at_y(38), b.at_x(589), b.at_y(54)}), "torrent-error",
                               *form.error);
    return;
  }
  if (!form.listing) return;
  const torrent::ListedTorrent& listed = *form.listing;
  const std::uint64_t files = real_files(listed);
  // One real file gets the icon of its own name, several get a folder. A listing with no real
  // files also takes the first branch.
  const fileicons::FileIconRequest icon =
      files <= 1 ? fileicons::FileIconRequest(fileicons::FileName{listed.name}) : fileicons::FolderRequest{};
  fileicons::paint_file_icon_at(b.painter, icon, b.at_x(11), b.at_y(38), b.pt(16));
  const std::string count = files_text(files), size = i18n::format_size(torrent::content_size(listed));
  // The name is isolated so that its writing direction cannot reorder the count and size that
  // follow it in the line.
  const std::string text =
      intl::fill_placeholders(i18n::tr("{name}  ({files}, {size})"),
                              {{"name", intl::isolate_first_strong(listed.name)}, {"files", count}, {"size", size}});
  (void)paint::label_with_tip(b.painter, b.text, b.at_x(31), b.at_y(50), text, colour(Role::text), b.at_x(589),
                              paint::full_text_id({"torrent-name"}));
  (void)winui::readable_text(widgets::mirror_rect({b.at_x(31), b.at_y(38), b.at_x(589), b.at_y(54)}), "torrent-summary",
                             text);
}

// The file tree: a row per visible node with its arrow, check mark, icon, name and size. A click on
// a row gives the tree the keyboard: Space ticks the row, Up, Down, Home, End and the page keys
// move, Right opens a closed folder and Left closes an open one (mirrored right to left), letters
// typed select by name. The requests of the frame are carried out after every row was drawn.
void file_tree(dialog::BodyContext& b, torrents::AddTorrentForm& form) {
  torrents::TorrentFileTree& tree = form.tree;
  // Maps a row on screen to a node number. form.tree_row and the scroll position count rows, while
  // the tree's own calls take node numbers, so the two must not be mixed. The list is taken once
  // and used for the whole frame, which is why opening a folder has to wait until the end.
  const std::vector<std::size_t> rows = tree.visible_rows();
  // Whole rows only: the 240 points from 79 to 319 hold 14 rows of 17.
  const auto shown = static_cast<std::size_t>((kListBottom - 1 - kRowsTop) / kRowHeight);
  const bool scrolls = rows.size() > shown;
  // The highest row that may stand at the top: with 40 rows and 14 shown it is 26, which puts the
  // last row at the bottom.
  const float most = scrolls ? static_cast<float>(rows.size() - shown) : 0.0f;
  // The saved position may come from a longer list, before a folder was closed or another torrent
  // was read, so it is brought into range before use.
  float first = std::clamp(widgets::ui_state().get_or<float>(scroll_key(), 0.0f), 0.0f, most);
  // While the bar is shown, the rows end where it begins, so the sizes are not drawn under it.
  const float right = scrolls ? kListRight - 1 - winui::kScrollBarThickness : kListRight - 1;
  if (scrolls) {
    // The bar stands at the rows' end: left of them in a mirrored window.
    const widgets::RectF bar =
        widgets::mirror_rect({b.at_x(right), b.at_y(kRowsTop), b.at_x(kListRight - 1), b.at_y(kListBottom - 1)});
    (void)winui::scroll_bar(widgets::state_id("torrent-tree", "bar"), bar, true, static_cast<float>(rows.size()),
                            static_cast<float>(shown), 1, first, b.scale);
    const widgets::RectF band = widgets::mirror_rect({b.at_x(kListLeft), b.at_y(kRowsTop), b.at_x(right), b.at_y(kListBottom)});
    if (ImGui::IsMouseHoveringRect(ImVec2(band.min_x, band.min_y), ImVec2(band.max_x, band.max_y)))
      first -= ImGui::GetIO().MouseWheel * 3;
    // Dragging the bar can leave a fraction; rounding keeps a whole row at the top, which the
    // conversion to a row number below relies on.
    first = std::clamp(std::round(first), 0.0f, most);
  }

  // The tree as a whole: a tab stop that holds the keyboard while a row of it was clicked last.
  const std::uint32_t tree_id = winui::control_id("torrent-tree", "rows");
  const ImGuiContext* ui = ImGui::GetCurrentContext();
  // The focus is read before the tree's own sense_control, which has to come after the rows,
  // because the rows need it for their colours. Focus gained later in this frame is therefore
  // painted on the next one.
  const bool had_keys = ui->NavId == tree_id && ui->NavWindow == ui->CurrentWindow;
  const widgets::RectF rows_band =
      widgets::mirror_rect({b.at_x(kListLeft + 1), b.at_y(kRowsTop), b.at_x(right), b.at_y(kListBottom - 1)});
  widgets::NodeTable* nodes = widgets::current_nodes();
  // The node table may be absent; the tree then still works by mouse and keyboard, just without
  // recorded nodes.
  if (nodes) {
    widgets::Node whole;
    whole.id = tree_id;
    whole.role = widgets::NodeRole::tree;
    whole.name = form.listing ? form.listing->name : std::string();
    whole.author_id = "torrent-tree";
    whole.rect = {rows_band.min_x, rows_band.min_y, rows_band.max_x - rows_band.min_x, rows_band.max_y - rows_band.min_y};
    whole.focused = had_keys;
    whole.set_size = static_cast<unsigned>(rows.size());
    nodes->record(std::move(whole));
  }

  // Requests of this frame, held as node numbers. There is one place for each kind, so a later
  // request of the same kind replaces an earlier one; a key press, read after the rows, wins over
  // a click.
  std::optional<std::size_t> expand, check;
  bool row_clicked = false;
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  // Takes the unmirrored area and mirrors it itself, so callers must not do so first. The right
  // and bottom edges are excluded, which gives a point on the border of two rows to one of them.
  const auto inside = [&](const widgets::RectF& r) {
    const widgets::RectF m = widgets::mirror_rect(r);
    return mouse.x >= m.min_x && mouse.x < m.max_x && mouse.y >= m.min_y && mouse.y < m.max_y;
  };
  const auto top = static_cast<std::size_t>(first);
  // Bounded by the list as well as by the visible count, since a short tree ends before the area
  // is full.
  for (std::size_t r = top; r < rows.size() && r < top + shown; ++r) {
    const std::size_t n = rows[r];
    const torrents::TorrentTreeNode& node = tree.nodes[n];
    const float y = kRowsTop + kRowHeight * static_cast<float>(r - top);
    // Indent of 16 points a level: a node at depth 2 starts at 11 + 1 + 6 + 32 = 50. Arrow, box,
    // icon and name are placed from here, at fixed offsets.
    const float x = kListLeft + 1 + 6 + 16 * static_cast<float>(node.depth);
    const widgets::RectF row_rect{b.at_x(kListLeft + 1), b.at_y(y), b.at_x(right), b.at_y(y + kRowHeight)};
    const bool selected = form.tree_row == r;
    if (selected) {
      paint::fill_rect_snapped(b.painter, widgets::mirror_rect(row_rect),
                               colour(had_keys ? Role::selection : Role::selection_inactive));
    }
    if (!node.is_file()) {
      winui::tree_arrow(b.painter, b.at_x(x + 4), b.at_y(y + 5), tree.expanded[n]);
      // The arrow's area: a click, or a press or an expand or collapse asked by an assistive tool.
      const widgets::RectF arrow = widgets::mirror_rect({b.at_x(x), b.at_y(y), b.at_x(x + 14), b.at_y(y + kRowHeight)});
      const std::uint32_t arrow_id = winui::control_id("torrent-arrow", std::to_string(n));
      // Arrows take no focus and no Space, since the tree as a whole is the tab stop and Space
      // there means ticking the selected row.
      const winui::ControlResponse hit = winui::sense_control(arrow, arrow_id, {.enabled = true, .focusable = false, .space_clicks = false});
      bool asked = hit.clicked;
      if (nodes) {
        widgets::Node a;
        a.id = arrow_id;
        a.role = widgets::NodeRole::button;
        a.name = node.name;
        a.author_id = "torrent-arrow-" + std::to_string(n);
        a.rect = {arrow.min_x, arrow.min_y, arrow.max_x - arrow.min_x, arrow.max_y - arrow.min_y};
        a.expanded = tree.expanded[n];
        // Expand is offered on a closed folder and collapse on an open one. The requests checked
        // below follow the same choice, so either one can be answered by a single toggle.
        a.actions = widgets::action_bit(widgets::NodeAction::press) |
                    widgets::action_bit(tree.expanded[n] ? widgets::NodeAction::collapse : widgets::NodeAction::expand);
        nodes->record(std::move(a));
        asked = asked || nodes->request(arrow_id, widgets::NodeAction::press) ||
                nodes->request(arrow_id, tree.expanded[n] ? widgets::NodeAction::collapse : widgets::NodeAction::expand);
      }
      if (asked) expand = n;
    }
    const torrents::CheckState state = tree.check_state(n);
    // The box is given a copy of the state. A click is only noted in `check`; the tree itself
    // changes through toggle_check after the loop, so the rows below are still drawn from the old
    // state.
    bool ticked = state == torrents::CheckState::checked;
    const bool mixed = state == torrents::CheckState::mixed;
    if (winui::row_check(b.painter, b.at_x(x + 16), b.at_y(y + 2), ticked, node.name, node_key(n), mixed)) check = n;
    if (mixed) winui::tree_node_mark(b.painter, b.at_x(x + 16), b.at_y(y + 2));
    const fileicons::FileIconRequest icon = node.is_file() ? fileicons::FileIconRequest(fileicons::FileName{node.name})
                                                           : fileicons::FolderRequest{};
    fileicons::paint_file_icon_at(b.painter, icon, b.at_x(x + 35), b.at_y(y + 0.5f), b.pt(16));
    const std::string size = app::grouped_size_text(node.size);
    // Measured before the name is drawn, because the name has to stop 12 points short of the size.
    // Without a bar the size ends at 580, so the name may reach 568 less the size's width.
    const float size_width = b.text.width(size);
    // A file name reads left to right in a line of either direction, its extension at its end, as
    // the download list shows it; a folder's name reads in its own direction.
    const std::string name = node.is_file() ? intl::isolate_ltr(node.name) : intl::isolate_first_strong(node.name);
    const Role name_role = selected && had_keys ? Role::selection_text : Role::text;
    (void)paint::label_with_tip(b.painter, b.text, b.at_x(x + 55), b.at_y(y + 12), name, colour(name_role),
                                b.at_x(right - 8 - 12) - size_width, paint::full_text_id({"torrent-name", std::to_string(n)}));
    // Folder sizes are muted to stand back from file sizes, but on a selected row they take the
    // name's colour.
    const Role size_role = !node.is_file() && !selected ? Role::text_muted : name_role;
    (void)paint::label_elided_at(b.painter, b.text, b.at_x(right - 8), b.at_y(y + 12), size, colour(size_role),
                                 b.at_x(kListLeft + 6));
    if (selected && had_keys) paint::focus_rect(b.painter, widgets::mirror_rect(row_rect), 0, true);
    if (nodes) {
      const widgets::RectF placed = widgets::mirror_rect(row_rect);
      widgets::Node item;
      item.id = winui::control_id("torrent-row", std::to_string(n));
      item.parent = tree_id;
      item.role = widgets::NodeRole::tree_row;
      // The name keeps the plain file name, while the text carries the direction marks of the line
      // as it is painted.
      item.name = node.name + ", " + size;
      item.text = name + ", " + size;
      item.author_id = "torrent-row-" + std::to_string(n);
      item.rect = {placed.min_x, placed.min_y, placed.max_x - placed.min_x, placed.max_y - placed.min_y};
      item.selected = selected;
      item.focused = selected && had_keys;
      // Levels count from 1 where depth counts from 0; the position below is shifted in the same
      // way.
      item.level = static_cast<unsigned>(node.depth) + 1;
      if (!node.is_file()) item.expanded = tree.expanded[n];
      // Position and set size count the rows of the open folders, including those scrolled out of
      // view, so row 20 is reported as 21 wherever it stands.
      item.position = static_cast<unsigned>(r + 1);
      item.set_size = static_cast<unsigned>(rows.size());
      item.actions = widgets::action_bit(widgets::NodeAction::press);
      if (!node.is_file())
        item.actions |= widgets::action_bit(tree.expanded[n] ? widgets::NodeAction::collapse : widgets::NodeAction::expand);
      const widgets::NodeId item_id = item.id;
      nodes->record(std::move(item));
      // A press asked through the node does what a click does: it selects the row and brings the
      // keyboard to the tree.
      if (nodes->request(item_id, widgets::NodeAction::press)) {
        form.tree_row = r;
        row_clicked = true;
      }
      if (!node.is_file() && (nodes->request(item_id, widgets::NodeAction::expand) ||
                              nodes->request(item_id, widgets::NodeAction::collapse)))
        expand = n;
    }
    // A click on the row selects it; a double click ticks a file or opens a folder.
    if (inside(row_rect) && ImGui::IsMouseClicked(0)) {
      // This covers the whole row, so a click on its arrow or check box selects it as well.
      form.tree_row = r;
      row_clicked = true;
    }
    // A request already noted in this frame goes first; otherwise a double click on an arrow or a
    // box could add a second change to the one it asked for itself.
    if (inside(row_rect) && ImGui::IsMouseDoubleClicked(0) && !expand && !check) {
      if (node.is_file()) check = n;
      else expand = n;
    }
  }
  // After the rows, so that their check boxes and arrows keep their own clicks.
  const winui::ControlResponse sensed =
      winui::sense_control(rows_band, tree_id, {.enabled = true, .focusable = true, .space_clicks = false});
  // The rows are tested by their own mouse check, so the tree may not have received the focus from
  // the click; it is given here unless it already has it.
  if (row_clicked && !sensed.focused) ImGui::SetFocusID(tree_id, ImGui::GetCurrentWindow());
  // The listing just came: the keyboard goes on to its files, out of the box the lookup left it
  // in (a folder text it replaced must not take the next keys), unless the user typed a folder.
  if (std::exchange(form.focus_files, false) && !form.folder_chosen && !sensed.focused) {
    // The exchange in the condition clears the flag even when the other tests fail, so a listing
    // gets one chance to move the focus and can't pull it away later. An edit box that is still
    // active is released first, since it would go on receiving the typed keys.
    if (ImGui::GetCurrentContext()->ActiveId != 0) ImGui::ClearActiveID();
    winui::focus_control(tree_id);
  }
  widgets::FrameInput& in = widgets::current_input();
  // An empty tree is skipped: there would be no node to look at, and the last row would be -1.
  if (sensed.focused && !rows.empty()) {
    // Closing a folder or reading another torrent can leave the selection past the end; it goes
    // back to the first row before it is used as an index.
    if (form.tree_row >= rows.size()) form.tree_row = 0;
    const torrents::TorrentTreeNode& node = tree.nodes[rows[form.tree_row]];
    if (widgets::key_pressed(in, widgets::Key::space)) check = rows[form.tree_row];
    if (!node.is_file()) {
      const bool open = tree.expanded[rows[form.tree_row]];
      // Forward means deeper into the tree, which is the left arrow key in a mirrored window.
      // `back` is tried only when `forward` was not pressed, so a frame gives one of them.
      const bool forward = widgets::key_pressed(in, b.right_to_left ? widgets::Key::left : widgets::Key::right);
      const bool back = !forward && widgets::key_pressed(in, b.right_to_left ? widgets::Key::right : widgets::Key::left);
      // The tree offers a toggle, not open and close, so the present state is compared first.
      // Without that, Right on an open folder would close it.
      if ((forward && !open) || (back && open)) expand = rows[form.tree_row];
    }
    const auto last = static_cast<std::int64_t>(rows.size()) - 1;
    const widgets::ListMove move = widgets::list_nav_keys(in, true, static_cast<std::int64_t>(form.tree_row),
                                                          static_cast<std::int64_t>(first), static_cast<std::int64_t>(shown), last);
    if (move.moved) form.tree_row = static_cast<std::size_t>(std::clamp<std::int64_t>(move.row, 0, last));
    std::vector<std::string> names;
    std::vector<std::size_t> order;
    // Type-ahead searches the visible rows in their order, so names inside a closed folder are not
    // found, and its result is a row number that can be stored directly.
    for (std::size_t r = 0; r < rows.size(); ++r) {
      names.push_back(tree.nodes[rows[r]].name);
      order.push_back(r);
    }
    winui::RowSelection typed{.has_selection = true, .selected = form.tree_row};
    if (winui::row_list_type_ahead(typed, "torrent-tree", names, order)) form.tree_row = static_cast<std::size_t>(typed.selected);
    // The selected row stays in view.
    if (static_cast<float>(form.tree_row) < first) first = static_cast<float>(form.tree_row);
    // When the selection passes the bottom, the list moves just far enough: row 20 with 14 rows
    // shown makes row 7 the first, so rows 7 to 20 are visible.
    if (static_cast<float>(form.tree_row) >= first + static_cast<float>(shown))
      first = static_cast<float>(form.tree_row + 1 - shown);
  }
  // Saved after the bar, the wheel and the keys have had their say. The rows of this frame are
  // already painted, so a move by keyboard shows on the next one.
  widgets::ui_state().set<float>(scroll_key(), std::clamp(first, 0.0f, most));
  // Applied last, because `rows` and the row numbers taken from it describe the tree as it was
  // before these changes.
  if (expand) tree.toggle_expanded(*expand);
  if (check) tree.toggle_check(*check);
}

// The list's frame, header and what it holds.
void table_area(dialog::BodyContext& b, torrents::AddTorrentForm& form, std::chrono::steady_clock::time_point now) {
  paint::fill_rect_snapped(b.painter, widgets::mirror_rect({b.at_x(kListLeft), b.at_y(kListTop), b.at_x(kListRight), b.at_y(kListBottom)}),
                           colour(Role::list_frame));
  // One point smaller on each side than the rectangle painted before it, which leaves that one
  // showing as the frame. The order of the two fills matters.
  paint::fill_rect_snapped(b.painter,
                           widgets::mirror_rect({b.at_x(kListLeft + 1), b.at_y(kListTop + 1), b.at_x(kListRight - 1), b.at_y(kListBottom - 1)}),
                           colour(Role::list));
  paint::fill_rect_snapped(b.painter, widgets::mirror_rect({b.at_x(12), b.at_y(59), b.at_x(588), b.at_y(79)}), colour(Role::header));
  paint::fill_rect_snapped(b.painter, widgets::mirror_rect({b.at_x(12), b.at_y(78), b.at_x(588), b.at_y(79)}), colour(Role::header_line));
  text_at(b, 37, 73, i18n::tr("Name"), Role::text);
  (void)paint::label_elided_at(b.painter, b.text, b.at_x(564), b.at_y(73), i18n::tr("Size"), colour(Role::text), b.at_x(300));

  // A magnet lookup with progress data has its own view of the peer search; other running work
  // gets a plain waiting line. The tree is reached only with a listing and no work running, so it
  // is not shown while a new lookup replaces it.
  if (form.busy() && form.is_magnet && form.progress) {
    busy_indicator(b, kCentreX, kCentreY - 34, 12);
    // Left empty when no start time is known, which keeps "not known" apart from a search that has
    // lasted 0 seconds.
    std::optional<std::uint64_t> seconds;
    if (form.lookup_started)
      seconds = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now - *form.lookup_started).count());
    const PeerSearchLines lines = peer_search_lines(torrent::listing_progress(*form.progress), seconds);
    centred(b, kCentreY + 2, lines.main, Role::text);
    centred(b, kCentreY + 22, lines.sources, Role::text_muted);
    if (lines.hint) {
      // Wrapped inside the list, 24 pt from its sides; its node is where its lines were painted.
      text::Rect painted{};
      (void)paint::wrapped_text(b.painter, b.text, b.at_x(36), b.at_y(kCentreY + 52), *lines.hint, colour(Role::text_muted),
                                b.at_x(564), b.pt(16), i18n::catalogue().language_code(i18n::current_language()),
                                b.right_to_left, &painted);
      (void)winui::readable_text({painted.left, painted.top, painted.right, painted.bottom}, "torrent-hint", *lines.hint);
    }
  } else if (form.busy()) {
    busy_indicator(b, kCentreX, kCentreY - 14, 12);
    centred(b, kCentreY + 22, i18n::tr("Reading the file list..."), Role::text_muted);
  } else if (!form.listing) {
    centred(b, kCentreY + 4, i18n::tr("Paste a magnet link or choose a .torrent file, then Look up."), Role::text_muted);
  } else {
    file_tree(b, form);
  }
}

// A row of buttons from `x` rightwards (or, with `from_right`, ending at `x`), each as wide as its
// caption needs between its least width and 160 pt.
std::vector<winui::ButtonResponse> button_row(dialog::BodyContext& b, float x, float top, bool from_right,
                                              const std::vector<std::tuple<std::string_view, float, winui::ButtonKind>>& buttons) {
  // Measured in a pass of its own: a row that ends at `x` needs the total before its first button
  // can be placed.
  std::vector<float> widths;
  for (const auto& [caption, least, kind] : buttons) {
    const float need = text::caption_width_ceil(b.text.width(i18n::tr(caption)), b.pt(least));
    // The upper limit is raised to the least width where that exceeds 160, because std::clamp is
    // undefined when its upper bound is below its lower one.
    widths.push_back(std::clamp(need, b.pt(least), std::max(b.pt(160), b.pt(least))));
  }
  float left = b.at_x(x);
  if (from_right) {
    // Takes off a gap for each button and gives one back, as the last has none after it. At scale
    // 1, widths of 105, 91 and 91 ending at 589 start at 589 - 305 + 6 = 290.
    for (const float w : widths) left -= w + b.pt(6);
    left += b.pt(6);
  }
  std::vector<winui::ButtonResponse> out;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const auto& [caption, least, kind] = buttons[i];
    out.push_back(winui::button_caption(b.text, {left, b.at_y(top), left + widths[i], b.at_y(top + 21)}, caption, kind, b.scale));
    left += widths[i] + b.pt(6);
  }
  // The responses stand in the order of the buttons passed in; callers pick them out by index, so
  // reordering a row means changing those indexes too.
  return out;
}

}  // namespace

// Lays out the window from top to bottom and applies input as it goes, so a lookup started in the
// address row already shows in the status line and the list of the same frame. Returns nothing
// while the window stays open without an answer.
std::optional<AddAnswer> add_torrent_body(dialog::BodyContext& b, app::App& app, torrents::AddTorrentForm& form) {
  widgets::MirrorScope span(b.x, b.at_x(kAddTorrentWidth), b.right_to_left);
  // The lines of a right-to-left UI are laid out from the right, so a translation's words,
  // numbers and the names in it keep their order.
  struct Paragraphs {
    text::TextPainter& tp;
    ~Paragraphs() { tp.set_right_to_left(false); }
  } const paragraphs{b.text};
  // The painter belongs to the caller, so its direction is put back by the destructor of
  // `paragraphs`, whichever return is taken.
  b.text.set_right_to_left(b.right_to_left);
  // One reading of the clock for the frame, so the seconds in the status line and in the list
  // can't differ.
  const auto now = app.clocks.steady();
  using Kind = winui::ButtonKind;
  // The column is as wide as the longer translated label needs, but at least 70 points, so both
  // boxes begin at the same place. At scale 1 a label 80 wide gives 11 + 80 + 6 = 97.
  const float label_column =
      std::max(b.pt(70), std::ceil(b.pt(11) + std::max(b.text.width(i18n::tr("Torrent")), b.text.width(i18n::tr("Save to"))) + b.pt(6)));
  const float box_left = b.x + label_column;

  // The address row.
  text_at(b, 11, 23, i18n::tr("Torrent"), Role::text);
  const winui::EditResponse address = winui::edit_box({box_left, b.at_y(9), b.at_x(480), b.at_y(30)}, form.address, !form.busy(), false, false);
  // The address box gets the keyboard once for each form; repeating it would take the focus back
  // from whatever the user moved to.
  if (!form.focus_given) {
    winui::focus_edit_box(address);
    form.focus_given = true;
  }
  // Kept for the address row, so the button's caption and what its click does agree even if the
  // click itself changes the form's state.
  const bool busy = form.busy();
  if (winui::button_caption(b.text, {b.at_x(486), b.at_y(9), b.at_x(508), b.at_y(30)}, "...", busy ? Kind::disabled : Kind::normal, b.scale)
          .clicked &&
      !busy) {
    // Only starts the pick. The answer is collected by take_picked_file further down, in whichever
    // frame it arrives.
    winui::pick_file_async(kFilePick, winui::PickRequest{.kind = winui::PickKind::OpenFile,
                                                         .title = std::string(i18n::tr("Open torrent file")),
                                                         .filters = {{std::string(i18n::tr("Torrent files")), {"torrent"}}}});
  }
  // While busy the button reads "Stop" and has to stay enabled. It is the default button until a
  // listing exists; from then on that place goes to "Download Now".
  const Kind look_kind = busy || can_look_up(form) ? (form.listing ? Kind::normal : Kind::default_button) : Kind::disabled;
  const bool look = winui::button_caption(b.text, {b.at_x(514), b.at_y(9), b.at_x(589), b.at_y(30)}, busy ? "Stop" : "Look up",
                                          look_kind, b.scale)
                        .clicked;
  widgets::FrameInput& in = widgets::current_input();
  if (look && busy) {
    torrents::stop_lookup(form);
  } else if (look && can_look_up(form)) {
    torrents::start_lookup(app, form);
  } else if (address.focused && can_look_up(form) && widgets::enter_pressed(in)) {
    (void)widgets::key_pressed(in, widgets::Key::enter);
    // The Enter press is taken just above, so the test for Enter at the end of this function does
    // not treat the same press as an accept.
    torrents::start_lookup(app, form);
  }
  if (const auto picked = winui::take_picked_file(kFilePick); picked && *picked) {
    // A chosen file replaces the typed address and is looked up at once, without a press of "Look
    // up".
    form.address = (*picked)->string();
    torrents::start_lookup(app, form);
  }

  status_line(b, form, now);
  table_area(b, form, now);

  // The selection.
  const bool listed = form.listing.has_value();
  const auto select = button_row(b, 11, 328, false,
                                 {{"Select all", 90, listed ? Kind::normal : Kind::disabled},
                                  {"Select none", 90, listed ? Kind::normal : Kind::disabled}});
  if (listed && select[0].clicked) form.tree.select_all(*form.listing);
  if (listed && select[1].clicked) form.tree.select_none();
  if (listed) {
    // Computed after the two buttons and the tree's own changes, so the line already shows the
    // selection they leave behind.
    const std::string files = files_text(form.tree.chosen_count()), size = i18n::format_size(form.tree.chosen_size(*form.listing));
    const std::string text = intl::fill_placeholders(i18n::tr("Selected: {files}, {size}"), {{"files", files}, {"size", size}});
    // Drawn to end at 589 and cut at 220, which keeps it clear of the selection buttons in the
    // usual case. The node uses the area the label actually took, not the whole span.
    const paint::Label shown = paint::label_elided_at(b.painter, b.text, b.at_x(589), b.at_y(343), text, colour(Role::text), b.at_x(220));
    (void)winui::readable_text(widgets::mirror_rect({shown.rect.left, shown.rect.top, shown.rect.right, shown.rect.bottom}),
                               "torrent-selected", text);
  }

  // The folder.
  text_at(b, 11, 375, i18n::tr("Save to"), Role::text);
  // The folder can be edited during a lookup too. An edit marks it as the user's choice, which
  // also stops a listing that arrives later from moving the keyboard to the files.
  if (winui::edit_box({box_left, b.at_y(361), b.at_x(561), b.at_y(382)}, form.folder, true, false, false).changed)
    form.folder_chosen = true;
  if (winui::button_caption(b.text, {b.at_x(567), b.at_y(361), b.at_x(589), b.at_y(382)}, "...", Kind::normal, b.scale).clicked) {
    // An empty path is not passed on as a start folder; the picker gets none instead.
    const std::filesystem::path start = torrents::chosen_folder(form);
    winui::pick_file_async(kFolderPick, winui::PickRequest{.kind = winui::PickKind::Folder,
                                                           .title = std::string(i18n::tr("Select a folder")),
                                                           .start_folder = start.empty() ? std::nullopt : std::optional(start)});
  }
  if (const auto picked = winui::take_picked_file(kFolderPick); picked && *picked) {
    // A folder from the picker counts as chosen just as a typed one does, so the mark is set here
    // by hand: the edit box reports only its own changes.
    form.folder = (*picked)->string();
    form.folder_chosen = true;
  }
  if (listed) {
    // Worked out from the folder as it stands after this frame's edits. The path is kept left to
    // right so that its separators stay in order in a right-to-left line.
    const std::string where = intl::isolate_ltr(torrent::output_folder(*form.listing, torrents::chosen_folder(form)).string());
    const std::string text = intl::fill_placeholders(i18n::tr("Files go to: {folder}"), {{"folder", where}});
    (void)paint::label_with_tip(b.painter, b.text, box_left, b.at_y(402), text, colour(Role::text_muted), b.at_x(589),
                                paint::full_text_id({"torrent-goes"}));
    (void)winui::readable_text(widgets::mirror_rect({box_left, b.at_y(390), b.at_x(589), b.at_y(406)}), "torrent-goes", text);
  }

  // The answer.
  const bool accept_ok = can_accept(form);
  const auto answers = button_row(b, 589, 428, true,
                                  {{"Download Now", 105, accept_ok ? Kind::default_button : Kind::disabled},
                                   {"Later", 91, accept_ok ? Kind::normal : Kind::disabled},
                                   {"Cancel", 91, Kind::normal}});
  (void)winui::check_box(b.text, b.at_x(14), b.at_y(432), form.in_order, "Download in order", listed, b.at_x(300));
  // Cancel is tested first and without conditions, so it works during a lookup and wins if Enter
  // and Escape arrive together.
  if (answers[2].clicked || widgets::escape_pressed(in)) return AddAnswer::cancel;
  // Enter means "Download Now", never "Later", and does nothing while the form cannot be accepted.
  if (accept_ok && (answers[0].clicked || widgets::enter_pressed(in))) return AddAnswer::accept_now;
  if (accept_ok && answers[1].clicked) return AddAnswer::accept_later;
  return std::nullopt;
}

// Meant to run once a frame on the UI thread; an empty slot means no window. Steps that wait for
// something return and are tried again on the next call, so progress is kept in the slot and the
// form rather than in local variables.
void run_add_torrent_window(app::App& app) {
  if (!app.slots->torrent_add_dialog) return;
  app::TorrentAddWindow& slot = *app.slots->torrent_add_dialog;
  if (!slot.form) {
    // Without an address the window opens with a magnet link on the clipboard, read off the UI
    // thread (never in the off-screen test mode).
    static window::ClipboardReadRef clipboard_read;
    std::string clipboard;
    if (!slot.source && !winui::offscreen_test_mode()) {
      // Started once and then polled: the static reference carries the read across frames.
      if (!clipboard_read) clipboard_read = window::start_clipboard_read();
      const window::ClipboardAnswer read = window::clipboard_answer(clipboard_read);
      // The form is not created before the read is done, so the window appears only when its first
      // address is known.
      if (!read.done) return;
      clipboard = read.text.value_or("");
    }
    clipboard_read.reset();
    // Clearing the reference just above makes the next opening read the clipboard afresh. From
    // here on the existing form skips this whole block.
    slot.form = std::make_shared<torrents::AddTorrentForm>(torrents::open_add_torrent(app, slot.source, slot.request, clipboard));
  }
  // A reference of its own, shared with the dialog's callback, so the form stays alive even after
  // the slot that held it is emptied.
  const std::shared_ptr<torrents::AddTorrentForm> form = slot.form;
  (void)torrents::take_answer(app, *form);
  const dialog::DialogRequest request = dialogs::dialog_request("add-torrent", "Add torrent", kAddTorrentWidth, kAddTorrentHeight);
  app::App* owner = &app;
  // An accept keeps the window open (an outcome would close it) while a folder that is not there
  // and files already in it are asked about; No to either goes back to it.
  const std::optional<AddAnswer> answer = dialog::show_dialog<AddAnswer>(
      request,
      [owner, form](dialog::BodyContext& b) -> std::optional<AddAnswer> {
        // The form and the app pointer are captured by value, so the callback does not depend on
        // this call's local variables.
        const std::optional<AddAnswer> got = add_torrent_body(b, *owner, *form);
        if (!got || got == AddAnswer::cancel) return got;
        // While either question is open, another press of an accept button is dropped, so it
        // cannot change start_now or ask again.
        if (form->folder_prompt || form->existing_files) return std::nullopt;
        // Remembered here because the accept itself may happen many frames later, when the
        // button's answer is long gone.
        form->start_now = got == AddAnswer::accept_now;
        form->confirmed = true;
        window::repaint_after(std::chrono::milliseconds(0));  // the main window's pass asks about the folder
        return std::nullopt;
      },
      AddAnswer::cancel);
  // A hand-off brings the main window forward as the window opens: the window goes in front of it.
  if (!form->raised) form->raised = dialog::bring_dialog_forward("add-torrent");
  // Read after the dialog has run, so it includes an edit made in this frame.
  const std::filesystem::path folder = torrents::chosen_folder(*form);
  // Cancelling also closes an open folder question and stops a running lookup before the slot lets
  // go of the form.
  if (answer == AddAnswer::cancel) {
    (void)adddlg::create_folder_slot(form->folder_prompt, adddlg::FolderSlotCommand::close, folder);
    torrents::stop_lookup(*form);
    app.slots->torrent_add_dialog.reset();
    return;
  }
  // Skipped while the question about existing files is open, since the folder has been settled by
  // then. `confirmed` is cleared as it is read: the folder is asked about once for each accept,
  // and later frames just keep that question running.
  if (!form->existing_files) {
    const std::uint8_t ready = adddlg::create_folder_slot(
        form->folder_prompt,
        std::exchange(form->confirmed, false) ? adddlg::FolderSlotCommand::ask : adddlg::FolderSlotCommand::run, folder);
    // Anything but 1 ends this frame here: either no accept is under way, or the folder is not
    // settled yet.
    if (ready != 1) return;
    // Looked for only once the folder is settled. With nothing found the value stays empty and the
    // torrent is accepted in this same frame.
    form->existing_files = torrents::files_already_there(*form);
  }
  if (form->existing_files) {
    // Empty while the user has not decided. Either answer closes the question, but only Yes goes
    // on; No returns to the window with the form unchanged, ready for another accept.
    const std::optional<bool> use = adddlg::show_existing_files_window(*form->existing_files);
    if (use) form->existing_files.reset();
    if (use != true) return;
  }
  (void)torrents::accept_torrent(app, *form, form->start_now.value_or(true));
  // Reached only by an accept, which gave the dialog no outcome, so it is closed explicitly. The
  // cancel path needs no such call, because its outcome closes the dialog.
  app.slots->torrent_add_dialog.reset();
  dialog::close_dialog("add-torrent");
}

}  // namespace torrentdlg
