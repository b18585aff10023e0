#include "ui/access/internal/tree_sync.h"

#include <atk/atk.h>

#include <algorithm>
#include <string>

#include "texts/language_digits.h"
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
    {NodeState::has_popup, ATK_STATE_HAS_POPUP},   {NodeState::indeterminate, ATK_STATE_INDETERMINATE},
};

// A spin box that shows a number in any digits (or nothing yet) offers it as a value; one that shows a time is
// read by its text alone, so that a reader does not announce a value of 0 beside "23:00:00".
bool numeric_spin_box(const widgets::Node& node) {
  if (node.role != widgets::NodeRole::spin_box) return false;
  // The box shows the UI language's digits ("٤٢" in Arabic).
  const std::string ascii = i18n::ascii_digits(node.value);
  const std::string_view v = ascii;
  const std::size_t digits_from = !v.empty() && v.front() == '-' ? 1 : 0;
  return v.find_first_not_of("0123456789", digits_from) == std::string_view::npos;
}

AtkObject* new_node_object(AtkObject* window, const std::shared_ptr<WindowPlace>& place, const widgets::Node& node) {
  if (numeric_spin_box(node)) return make_spin_node(window, place, node);
  if (node.role == widgets::NodeRole::table) return make_table_node(window, place, node);
  return has_text_value(node.role) ? make_text_node(window, place, node) : make_node(window, place, node);
}

// Which object type a node has: plain, text, a numeric spin box's or a table's.
int object_kind(const widgets::Node& node) {
  if (node.role == widgets::NodeRole::table) return 3;
  return numeric_spin_box(node) ? 2 : has_text_value(node.role) ? 1 : 0;
}

void mark_gone(AtkObject* node) {
  node_data(node).gone = true;
  atk_object_notify_state_change(node, ATK_STATE_DEFUNCT, TRUE);
}

// A node's states as its window lets them be: the focus is a control's only while its window has
// the keyboard (the main window's list is not focused while a dialog is).
NodeStates told_states(const widgets::Node& node, bool window_active) {
  NodeStates states = states_of(node);
  if (!window_active) states &= ~state_bit(NodeState::focused);
  return states;
}

void tell_states(AtkObject* obj, NodeStates was, NodeStates is) {
  for (const auto& s : kToldStates)
    if (has_state(was, s.state) != has_state(is, s.state))
      atk_object_notify_state_change(obj, s.atk, has_state(is, s.state));
}

// Tells tools the changes from `before` to the node's record (already `after`).
void tell_node_changes(AtkObject* obj, const widgets::Node& before, const widgets::Node& after, bool active) {
  if (const std::string name = spoken_node_name(after); name != spoken_node_name(before))
    atk_object_set_name(obj, name.c_str());
  if (const int role = atk_role_of(after); role != atk_role_of(before)) atk_object_set_role(obj, AtkRole(role));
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
  tell_states(obj, told_states(before, active), told_states(after, active));
}

// The place of each node among the children of its parent in `w.shown`.
std::vector<std::size_t> sibling_places(const WindowData& w) {
  std::vector<std::size_t> out(w.shown.size(), 0);
  for (const auto& [parent, places] : w.children)
    for (std::size_t k = 0; k < places.size(); ++k) out[places[k]] = k;
  return out;
}

// Brings one window's node objects to `nodes`, telling each change: nodes go and come under the
// parent they belong to, at their place among its children.
void sync_nodes(AtkObject* window, std::vector<widgets::Node> nodes) {
  WindowData& w = window_data(window);
  const bool active = w.place->entry.active;
  WindowData after_tree;  // the tree of `nodes`, for the parents they will have
  after_tree.shown = nodes;
  index_tree(after_tree);
  TableChanges changes = table_changes(w.shown, nodes);
  // A node whose value stops or starts being text (or a number) needs an object of the other kind; one that
  // moves to another parent goes and comes again there.
  for (auto it = changes.kept.begin(); it != changes.kept.end();) {
    const widgets::Node &was = w.shown[it->first], &is = nodes[it->second];
    if (object_kind(was) == object_kind(is) && parent_in(w, was) == parent_in(after_tree, is)) {
      ++it;
      continue;
    }
    changes.removed.push_back(it->first);
    changes.added.push_back(it->second);
    it = changes.kept.erase(it);
  }
  std::ranges::sort(changes.removed, std::greater<>());
  std::ranges::sort(changes.added);

  // Removed last first: each at its place among its parent's children as they were.
  const std::vector<std::size_t> places_before = sibling_places(w);
  std::vector<std::pair<AtkObject*, std::size_t>> gone;  // (object, place among siblings)
  for (const std::size_t i : changes.removed) gone.emplace_back(w.nodes[i], places_before[i]);
  for (const std::size_t i : changes.removed) {
    w.nodes.erase(w.nodes.begin() + std::ptrdiff_t(i));
    w.shown.erase(w.shown.begin() + std::ptrdiff_t(i));
  }
  for (const auto& [obj, place] : gone) {
    AtkObject* parent = atk_object_get_parent(obj);
    mark_gone(obj);
    if (parent) g_signal_emit_by_name(parent, "children-changed::remove", guint(place), obj);
    g_object_unref(obj);
  }
  // The kept nodes, now in order, take their new records.
  std::vector<std::pair<widgets::Node, widgets::Node>> kept_changes;
  for (std::size_t k = 0; k < changes.kept.size(); ++k) {
    NodeData& d = node_data(w.nodes[k]);
    kept_changes.emplace_back(std::move(d.node), nodes[changes.kept[k].second]);
    d.node = kept_changes.back().second;
  }
  std::vector<AtkObject*> kept_objects = w.nodes;
  std::vector<AtkObject*> added;
  for (const std::size_t i : changes.added) {
    AtkObject* obj = new_node_object(window, w.place, nodes[i]);
    w.nodes.insert(w.nodes.begin() + std::ptrdiff_t(i), obj);
    added.push_back(obj);
  }
  w.shown = std::move(nodes);
  index_tree(w);
  for (std::size_t k = 0; k < kept_objects.size(); ++k)
    tell_node_changes(kept_objects[k], kept_changes[k].first, kept_changes[k].second, active);
  // The new ones under their parents, first first, at their places among its children as they are.
  const std::vector<std::size_t> places_after = sibling_places(w);
  for (std::size_t k = 0; k < added.size(); ++k) {
    const std::size_t i = changes.added[k];
    AtkObject* parent = object_of(window, parent_in(w, w.shown[i]));
    if (atk_object_get_parent(added[k]) != parent) atk_object_set_parent(added[k], parent);
    g_signal_emit_by_name(parent, "children-changed::add", guint(places_after[i]), added[k]);
  }
  // A kept node whose parent's object was made anew follows it.
  for (std::size_t i = 0; i < w.nodes.size(); ++i) {
    AtkObject* parent = object_of(window, parent_in(w, w.shown[i]));
    if (atk_object_get_parent(w.nodes[i]) != parent) atk_object_set_parent(w.nodes[i], parent);
  }
  // A control that comes with the focus (a dialog's first field) is told as focused.
  for (std::size_t k = 0; k < added.size(); ++k)
    if (has_state(told_states(w.shown[changes.added[k]], active), NodeState::focused))
      atk_object_notify_state_change(added[k], ATK_STATE_FOCUSED, TRUE);
}

// The window took or gave up the keyboard: its focused control gains or loses the focus with it.
void tell_activation(AtkObject* window, bool active) {
  WindowData& w = window_data(window);
  for (std::size_t i = 0; i < w.nodes.size() && i < w.shown.size(); ++i)
    tell_states(w.nodes[i], told_states(w.shown[i], !active), told_states(w.shown[i], active));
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
      tell_activation(window, e.active);
    }
  }
}

}  // namespace a11y::internal
