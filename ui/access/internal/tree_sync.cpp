#include "ui/access/internal/tree_sync.h"

#include <atk/atk.h>

#include <algorithm>
#include <string>

#include "ui/access/internal/atk_objects.h"
#include "ui/access/node_states.h"
#include "ui/access/text_units.h"

namespace a11y::internal {

namespace {

constexpr struct {
  NodeState state;
  AtkStateType atk;
} kToldStates[] = {
    {NodeState::enabled, ATK_STATE_ENABLED},       {NodeState::enabled, ATK_STATE_SENSITIVE},
    {NodeState::focused, ATK_STATE_FOCUSED},       {NodeState::checked, ATK_STATE_CHECKED},
    {NodeState::selected, ATK_STATE_SELECTED},     {NodeState::expanded, ATK_STATE_EXPANDED},
    {NodeState::expandable, ATK_STATE_EXPANDABLE}, {NodeState::is_default, ATK_STATE_DEFAULT},
    {NodeState::editable, ATK_STATE_EDITABLE},     {NodeState::focusable, ATK_STATE_FOCUSABLE},
    {NodeState::checkable, ATK_STATE_CHECKABLE},   {NodeState::selectable, ATK_STATE_SELECTABLE},
    {NodeState::has_popup, ATK_STATE_HAS_POPUP},
};

AtkObject* new_node_object(AtkObject* window, const std::shared_ptr<WindowPlace>& place, const widgets::Node& node) {
  return has_text_value(node.role) ? make_text_node(window, place, node) : make_node(window, place, node);
}

void mark_gone(AtkObject* node) {
  node_data(node).gone = true;
  atk_object_notify_state_change(node, ATK_STATE_DEFUNCT, TRUE);
}

// Tells tools the changes from `before` to the node's record (already `after`).
void tell_node_changes(AtkObject* obj, const widgets::Node& before, const widgets::Node& after) {
  if (before.name != after.name) atk_object_set_name(obj, spoken_name(after.name).c_str());
  if (before.role != after.role) atk_object_set_role(obj, AtkRole(atk_role_of(after.role)));
  if (before.author_id != after.author_id) atk_object_set_accessible_id(obj, after.author_id.c_str());
  if (before.value != after.value && has_text_value(after.role)) {
    const std::string old_text = before.value, new_text = after.value;
    g_signal_emit_by_name(obj, "text-remove", 0, character_count(old_text), old_text.c_str());
    g_signal_emit_by_name(obj, "text-insert", 0, character_count(new_text), new_text.c_str());
  }
  if (before.rect != after.rect) {
    AtkRectangle r{gint(after.rect.x), gint(after.rect.y), gint(after.rect.width), gint(after.rect.height)};
    g_signal_emit_by_name(obj, "bounds-changed", &r);
  }
  const NodeStates was = states_of(before), is = states_of(after);
  for (const auto& s : kToldStates)
    if (has_state(was, s.state) != has_state(is, s.state))
      atk_object_notify_state_change(obj, s.atk, has_state(is, s.state));
}

// Brings one window's node objects to `nodes`, telling each change.
void sync_nodes(AtkObject* window, std::vector<widgets::Node> nodes) {
  WindowData& w = window_data(window);
  TableChanges changes = table_changes(w.shown, nodes);
  // A node whose value stops or starts being text needs an object of the other kind.
  for (auto it = changes.kept.begin(); it != changes.kept.end();) {
    if (has_text_value(w.shown[it->first].role) == has_text_value(nodes[it->second].role)) {
      ++it;
      continue;
    }
    changes.removed.push_back(it->first);
    changes.added.push_back(it->second);
    it = changes.kept.erase(it);
  }
  std::ranges::sort(changes.removed, std::greater<>());
  std::ranges::sort(changes.added);

  for (const std::size_t i : changes.removed) {
    AtkObject* gone = w.nodes[i];
    w.nodes.erase(w.nodes.begin() + std::ptrdiff_t(i));
    mark_gone(gone);
    g_signal_emit_by_name(window, "children-changed::remove", guint(i), gone);
    g_object_unref(gone);
  }
  // The kept nodes, now in order, take their new records.
  std::vector<AtkObject*> focused;
  for (std::size_t k = 0; k < changes.kept.size(); ++k) {
    const std::size_t after = changes.kept[k].second;
    AtkObject* obj = w.nodes[k];
    NodeData& d = node_data(obj);
    const widgets::Node old = std::move(d.node);
    d.node = nodes[after];
    tell_node_changes(obj, old, d.node);
  }
  for (const std::size_t i : changes.added) {
    AtkObject* obj = new_node_object(window, w.place, nodes[i]);
    w.nodes.insert(w.nodes.begin() + std::ptrdiff_t(i), obj);
    g_signal_emit_by_name(window, "children-changed::add", guint(i), obj);
    if (nodes[i].focused) focused.push_back(obj);
  }
  // A control that comes with the focus (a dialog's first field) is told as focused.
  for (AtkObject* obj : focused) atk_object_notify_state_change(obj, ATK_STATE_FOCUSED, TRUE);
  w.shown = std::move(nodes);
}

// The window's description: the texts that say what it asks or tells, in their order.
void tell_description(AtkObject* window) {
  WindowData& w = window_data(window);
  std::string description;
  for (const widgets::Node& n : w.shown) {
    if (!n.describes_window || n.name.empty()) continue;
    if (!description.empty()) description += ' ';
    description += spoken_name(n.name);
  }
  if (description == w.description) return;
  w.description = std::move(description);
  atk_object_set_description(window, w.description.c_str());
}

}  // namespace

TreeSync::TreeSync() : app_(make_app()) {}

TreeSync::~TreeSync() {
  while (!app_data(app_).windows.empty()) drop_window(app_data(app_).windows.size() - 1);
  g_object_unref(app_);
}

void TreeSync::drop_window(std::size_t place) {
  auto& windows = app_data(app_).windows;
  AtkObject* window = windows[place];
  windows.erase(windows.begin() + std::ptrdiff_t(place));
  WindowData& w = window_data(window);
  w.gone = true;
  // Nodes hold their window as parent: dropping them here breaks the cycle.
  for (AtkObject* node : w.nodes) {
    mark_gone(node);
    g_object_unref(node);
  }
  w.nodes.clear();
  w.shown.clear();
  atk_object_notify_state_change(window, ATK_STATE_DEFUNCT, TRUE);
  g_signal_emit_by_name(app_, "children-changed::remove", guint(place), window);
  g_signal_emit_by_name(window, "destroy");
  g_object_unref(window);
}

void TreeSync::sync() {
  const std::vector<widgets::NodeWindowEntry> entries = widgets::node_windows();
  auto& windows = app_data(app_).windows;
  for (std::size_t i = windows.size(); i-- > 0;) {
    const std::uint64_t key = window_data(windows[i]).place->entry.key;
    if (std::ranges::none_of(entries, [&](const auto& e) { return e.key == key; })) drop_window(i);
  }
  for (const widgets::NodeWindowEntry& e : entries) {
    // A window is shown from its first frame on: before it, its title and table are not known.
    if (e.frames == 0) continue;
    auto at = std::ranges::find_if(windows, [&](AtkObject* w) { return window_data(w).place->entry.key == e.key; });
    if (at == windows.end()) {
      auto table = widgets::node_table(e.key);
      if (!table) continue;
      auto place = std::make_shared<WindowPlace>(WindowPlace{e, std::move(table)});
      windows.push_back(make_window(app_, std::move(place)));
      g_signal_emit_by_name(app_, "children-changed::add", guint(windows.size() - 1), windows.back());
      g_signal_emit_by_name(windows.back(), "create");
      at = windows.end() - 1;
      window_data(*at).place->entry.active = false;  // told below
    }
    AtkObject* window = *at;
    WindowData& w = window_data(window);
    const widgets::NodeWindowEntry before = w.place->entry;
    w.place->entry = e;
    if (before.title != e.title) atk_object_set_name(window, spoken_name(e.title).c_str());
    if (w.frames != e.frames) {
      w.frames = e.frames;
      sync_nodes(window, w.place->table->nodes());
      tell_description(window);
    }
    if (before.active != e.active) {
      atk_object_notify_state_change(window, ATK_STATE_ACTIVE, e.active);
      g_signal_emit_by_name(window, e.active ? "activate" : "deactivate");
    }
  }
}

}  // namespace a11y::internal
