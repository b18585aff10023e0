#include "ui/widgets/access_nodes.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/text/caption.h"
#include "ui/widgets/node_windows.h"

namespace winui {

namespace {

using widgets::action_bit;
using widgets::Node;
using widgets::NodeAction;
using widgets::NodeRole;

Node* node_of(widgets::NodeId id) {
  widgets::NodeTable* table = widgets::current_nodes();
  return table ? table->recorded(id) : nullptr;
}

bool pressable(NodeRole kind) {
  switch (kind) {
    case NodeRole::button: case NodeRole::check_box: case NodeRole::radio_button: case NodeRole::link:
    case NodeRole::tab: case NodeRole::menu_item: case NodeRole::menubar_item: case NodeRole::list_option:
    case NodeRole::column_header:
      return true;
    default:
      return false;
  }
}

bool asked(widgets::NodeId id, NodeAction action) {
  const widgets::NodeTable* table = widgets::current_nodes();
  return table && table->request(id, action).has_value();
}

}  // namespace

std::string accessible_label(const intl::Catalogue& catalogue, intl::LanguageIndex language,
                             std::string_view english_caption) {
  return text::accessible_label(catalogue.translate(language, english_caption));
}

widgets::NodeId widget_info_label(NodeRole kind, std::string_view caption, bool enabled, std::optional<bool> selected) {
  widgets::NodeTable* table = widgets::current_nodes();
  ImGuiContext* ui = ImGui::GetCurrentContext();
  if (!table || !ui) return 0;
  // Texts have no widget id of their own: theirs is made from the caption.
  ImGuiID id = ImGui::GetItemID();
  if (id == 0) id = ImGui::GetID(caption.data(), caption.data() + caption.size());
  if (id == 0) return 0;
  const float scale = ImGui::GetIO().DisplayFramebufferScale.x;
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  Node node;
  node.id = id;
  node.role = kind;
  node.name = text::accessible_label(caption);
  node.text = node.name;
  node.rect = {min.x * scale, min.y * scale, (max.x - min.x) * scale, (max.y - min.y) * scale};
  node.enabled = enabled;
  // The toolkit may leave its navigation on an item that is no keyboard target (a window's first
  // item, such as the menu bar, when nothing else took the focus): that item is not focused.
  const bool keyboard_target = (ui->LastItemData.ID != id) || (ui->LastItemData.InFlags & ImGuiItemFlags_NoNav) == 0;
  node.focused = (ImGui::IsItemFocused() && keyboard_target) || ui->ActiveId == id;
  node.checked = selected;
  if (enabled && pressable(kind)) node.actions |= action_bit(NodeAction::press);
  if (enabled && (kind == NodeRole::edit || kind == NodeRole::spin_box))
    node.actions |= action_bit(NodeAction::set_value);
  table->record(std::move(node));
  return id;
}

bool access_node_values(widgets::NodeId id, bool selected, unsigned position, unsigned size) {
  Node* node = node_of(id);
  if (!node) return false;
  node->selected = selected;
  node->position = position;
  node->set_size = size;
  node->actions |= action_bit(NodeAction::scroll_into_view);
  return true;
}

bool set_access_values(widgets::NodeId id, std::string_view label, bool selected, unsigned position, unsigned size,
                       widgets::NodeRect rect_points, float pixels_per_point) {
  Node* node = node_of(id);
  if (!node) return false;
  node->role = NodeRole::list_option;
  node->name = label;
  node->selected = selected;
  node->position = position;
  node->set_size = size;
  node->actions |= action_bit(NodeAction::scroll_into_view);
  node->rect = {rect_points.x * pixels_per_point, rect_points.y * pixels_per_point,
                rect_points.width * pixels_per_point, rect_points.height * pixels_per_point};
  return true;
}

bool set_list_size_node(widgets::NodeId id, unsigned count) {
  Node* node = node_of(id);
  if (!node) return false;
  node->set_size = count;
  return true;
}

bool access_node_flags(widgets::NodeId id, bool open) {
  Node* node = node_of(id);
  if (!node) return false;
  node->has_popup = true;
  node->expanded = open;
  return true;
}

bool set_menubar_item_node(widgets::NodeId id, int item_index, std::optional<int> open_menu) {
  return access_node_flags(id, open_menu == item_index);
}

bool set_combo_node(widgets::NodeId id, bool open) {
  Node* node = node_of(id);
  if (!node) return false;
  node->expanded = open;
  node->actions |= action_bit(open ? NodeAction::collapse : NodeAction::expand) | action_bit(NodeAction::set_value);
  return true;
}

bool set_tree_row_node(widgets::NodeId id, bool selected, unsigned depth, std::optional<bool> open) {
  Node* node = node_of(id);
  if (!node) return false;
  node->selected = selected;
  node->level = depth + 1;
  node->actions |= action_bit(NodeAction::context_menu);
  node->expanded = open;
  if (open) node->actions |= action_bit(*open ? NodeAction::collapse : NodeAction::expand);
  return true;
}

bool set_label_node(widgets::NodeId id, std::string_view text) {
  Node* node = node_of(id);
  if (!node) return false;
  node->name = text;
  return true;
}

bool set_secret_field_node(widgets::NodeId id, std::string_view prompt, std::string_view author_id) {
  Node* node = node_of(id);
  if (!node) return false;
  node->name = prompt;
  node->author_id = author_id;
  return true;
}

bool set_describes_window_node(widgets::NodeId id) {
  Node* node = node_of(id);
  if (!node) return false;
  node->describes_window = true;
  return true;
}

bool set_labelled_by_node(widgets::NodeId id, widgets::NodeId label) {
  Node* node = node_of(id);
  if (!node || label == 0) return false;
  node->labelled_by = label;
  return true;
}

bool set_node_value(widgets::NodeId id, std::string_view value) {
  Node* node = node_of(id);
  if (!node) return false;
  node->value = value;
  return true;
}

ComboRequests combo_access_requests(widgets::NodeId id) {
  ComboRequests out;
  if (const widgets::NodeTable* table = widgets::current_nodes()) {
    out.set_value = table->request(id, NodeAction::set_value);
    out.expand = table->request(id, NodeAction::expand).has_value();
    out.collapse = table->request(id, NodeAction::collapse).has_value();
  }
  return out;
}

ExpandCollapseRequests expand_collapse_requests(widgets::NodeId id) {
  return {asked(id, NodeAction::expand), asked(id, NodeAction::collapse), asked(id, NodeAction::context_menu)};
}

bool press_requested(widgets::NodeId id) { return asked(id, NodeAction::press); }

std::optional<std::string> set_value_request(widgets::NodeId id) {
  const widgets::NodeTable* table = widgets::current_nodes();
  return table ? table->request(id, NodeAction::set_value) : std::nullopt;
}

}  // namespace winui
