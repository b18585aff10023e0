#pragma once
// What each control tells the node table of its window: the accessible label made from its
// caption, the node values of rows, trees, combo boxes, menus and edit boxes, and the readers of
// the actions asked for it (press, set value, expand, collapse, context menu). Widget ids are the
// toolkit's. UI thread, inside the frame that draws the control; without a node table (or without
// a node for the id in this frame) the setters do nothing and answer false, the readers answer
// "not asked".
#include <optional>
#include <string>
#include <string_view>

#include "i18n/catalogue.h"
#include "ui/widgets/node_table.h"

namespace winui {

// The accessible label (text::accessible_label) of an English caption looked up in the UI language
// first: translations carry their own marks. Any thread.
[[nodiscard]] std::string accessible_label(const intl::Catalogue& catalogue, intl::LanguageIndex language,
                                           std::string_view english_caption);

// Records the toolkit's last item as a node of `kind` labelled from `caption` (translated already), with its rectangle
// in pixels, its focus and, for check boxes and radio buttons, its selected state (as "checked").
// Buttons and the like offer the press action, edit boxes set value. A text without a widget id
// gets one made from its caption. The node's id, 0 when none was recorded.
widgets::NodeId widget_info_label(widgets::NodeRole kind, std::string_view caption, bool enabled,
                                  std::optional<bool> selected = std::nullopt);

// Node setters (the node must have been recorded in this frame).
bool access_node_values(widgets::NodeId id, bool selected, unsigned position, unsigned size);
bool set_access_values(widgets::NodeId id, std::string_view label, bool selected, unsigned position, unsigned size,
                       widgets::NodeRect rect_points, float pixels_per_point);
bool set_list_size_node(widgets::NodeId id, unsigned count);
bool access_node_flags(widgets::NodeId id, bool open);
// `open_menu`: the index of the menu bar's open menu, none when no menu is open.
bool set_menubar_item_node(widgets::NodeId id, int item_index, std::optional<int> open_menu);
bool set_combo_node(widgets::NodeId id, bool open);
// `open`: none for a row that cannot open.
bool set_tree_row_node(widgets::NodeId id, bool selected, unsigned depth, std::optional<bool> open);
bool set_label_node(widgets::NodeId id, std::string_view text);
bool set_secret_field_node(widgets::NodeId id, std::string_view prompt, std::string_view author_id);
// The text says what its window asks or tells (a message box's message, a question): assistive
// tools hear it as the window's description.
bool set_describes_window_node(widgets::NodeId id);
// The control is labelled by the text node `label` (the label beside it).
bool set_labelled_by_node(widgets::NodeId id, widgets::NodeId label);
// The text an edit box or combo box shows as its value.
bool set_node_value(widgets::NodeId id, std::string_view value);

// Action readers: this frame's requests for one widget id.
struct ComboRequests {
  std::optional<std::string> set_value;
  bool expand = false, collapse = false;
};
[[nodiscard]] ComboRequests combo_access_requests(widgets::NodeId id);
struct ExpandCollapseRequests {
  bool expand = false, collapse = false;
  bool context_menu = false;  // asked of tree rows
};
[[nodiscard]] ExpandCollapseRequests expand_collapse_requests(widgets::NodeId id);
[[nodiscard]] bool press_requested(widgets::NodeId id);
[[nodiscard]] std::optional<std::string> set_value_request(widgets::NodeId id);

}  // namespace winui
