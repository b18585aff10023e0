// A node's object: its role, name and states from the node table, its place on the screen, and its
// actions (click, expand, collapse, menu), which go to the window as requests.
#include <atk/atk.h>

#include <algorithm>

#include "i18n/placeholders.h"
#include "ui/access/internal/atk_objects.h"
#include "ui/access/node_states.h"
#include "ui/window/window_shell.h"

namespace {

using a11y::NodeState;
using a11y::internal::NodeData;
using widgets::NodeAction;
using widgets::NodeRole;

// Holds nothing beyond the ATK base. The record is qdata, so types derived from this one (the text
// node) use the same record through node_data.
struct ZdAccessNode {
  AtkObject parent;
};
struct ZdAccessNodeClass {
  AtkObjectClass parent;
};

GQuark data_quark() { return g_quark_from_static_string("zd-access-node"); }

// Takes a gpointer because the callbacks get the same object as AtkObject, AtkComponent or
// AtkAction. Null before set_up_node has run.
NodeData* data_of(gpointer obj) { return static_cast<NodeData*>(g_object_get_qdata(G_OBJECT(obj), data_quark())); }

void component_init(AtkComponentIface* iface);
void action_init(AtkActionIface* iface);

}  // namespace

GType zd_access_node_get_type();
G_DEFINE_TYPE_WITH_CODE(ZdAccessNode, zd_access_node, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, component_init)
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, action_init))

namespace {

// One row for each ATK state to set. `enabled` has two rows because ATK tells enabled and
// sensitive apart and tools may look at either.
constexpr struct {
  NodeState state;
  AtkStateType atk;
} kStates[] = {
    {NodeState::enabled, ATK_STATE_ENABLED},       {NodeState::enabled, ATK_STATE_SENSITIVE},
    {NodeState::focusable, ATK_STATE_FOCUSABLE},   {NodeState::focused, ATK_STATE_FOCUSED},
    {NodeState::checkable, ATK_STATE_CHECKABLE},   {NodeState::checked, ATK_STATE_CHECKED},
    {NodeState::selectable, ATK_STATE_SELECTABLE}, {NodeState::selected, ATK_STATE_SELECTED},
    {NodeState::expandable, ATK_STATE_EXPANDABLE}, {NodeState::expanded, ATK_STATE_EXPANDED},
    {NodeState::is_default, ATK_STATE_DEFAULT},    {NodeState::editable, ATK_STATE_EDITABLE},
    {NodeState::has_popup, ATK_STATE_HAS_POPUP},   {NodeState::indeterminate, ATK_STATE_INDETERMINATE},
};

// A node's children and its place among its parent's, from its window's tree.
const std::vector<std::size_t>* children_of(AtkObject* obj) {
  // Null stands for no record, a node gone or a node without children, since index_tree makes an
  // entry only for a parent that has some. The pointer goes into the window's map and is valid
  // until the next index_tree, so callers use it at once and don't keep it.
  const NodeData* d = data_of(obj);
  if (!d || d->gone || !d->window) return nullptr;
  const auto& w = a11y::internal::window_data(d->window);
  const auto at = w.children.find(d->node.id);
  return at == w.children.end() ? nullptr : &at->second;
}

gint node_n_children(AtkObject* obj) {
  const auto* children = children_of(obj);
  return children ? gint(children->size()) : 0;
}

AtkObject* node_ref_child(AtkObject* obj, gint i) {
  const auto* children = children_of(obj);
  if (!children || i < 0 || std::size_t(i) >= children->size()) return nullptr;
  // The list holds places in the table, not objects: with children at places 6 and 9, i = 1 gives
  // nodes[9]. This needs `nodes` to run parallel to `shown`. The reference is the caller's to
  // drop.
  return ATK_OBJECT(g_object_ref(a11y::internal::window_data(data_of(obj)->window).nodes[(*children)[std::size_t(i)]]));
}

gint node_index_in_parent(AtkObject* obj) {
  const NodeData* d = data_of(obj);
  if (!d || d->gone || !d->window) return -1;
  const auto& w = a11y::internal::window_data(d->window);
  const auto place = w.place_of.find(d->node.id);
  // The siblings are looked up under the parent that index_tree used, so a node whose parent isn't
  // shown counts among the window's own children. With siblings at places 2, 5 and 7, the node at
  // place 5 has index 1.
  const auto siblings = w.children.find(a11y::internal::parent_in(w, d->node));
  if (place == w.place_of.end() || siblings == w.children.end()) return -1;
  const auto at = std::ranges::find(siblings->second, place->second);
  return at == siblings->second.end() ? -1 : gint(at - siblings->second.begin());
}

AtkStateSet* node_ref_state_set(AtkObject* obj) {
  // The base class makes the set, which the caller then owns; the states below are added to it.
  AtkStateSet* set = ATK_OBJECT_CLASS(zd_access_node_parent_class)->ref_state_set(obj);
  const NodeData* d = data_of(obj);
  // A tool may still hold the object after its node has left the window. It then gets defunct and
  // none of the node's last known states.
  if (!d || d->gone) {
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  atk_state_set_add_state(set, ATK_STATE_VISIBLE);
  atk_state_set_add_state(set, ATK_STATE_SHOWING);
  if (d->node.role == NodeRole::edit) atk_state_set_add_state(set, ATK_STATE_SINGLE_LINE);
  // A copy, so masking the focus out below leaves the record as it was told.
  a11y::NodeStates states = a11y::states_of(d->node);
  // The focus is a control's only while its window has the keyboard.
  if (!d->place->entry.active) states &= ~a11y::state_bit(NodeState::focused);
  for (const auto& s : kStates)
    if (a11y::has_state(states, s.state)) atk_state_set_add_state(set, s.atk);
  return set;
}

// Where tools look for a node's place in its list or tree.
AtkAttributeSet* node_attributes(AtkObject* obj) {
  const NodeData* d = data_of(obj);
  if (!d || d->gone) return nullptr;
  AtkAttributeSet* out = nullptr;
  // ATK's attribute sets are freed with g_free, name and value included, so each part is allocated
  // by GLib and no string of ours is handed out.
  const auto add = [&](const char* name, std::string value) {
    auto* a = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    a->name = g_strdup(name);
    a->value = g_strdup(value.c_str());
    out = g_slist_append(out, a);
  };
  // A level of 0 means the node has none, and the attribute is left out.
  if (d->node.level > 0) add("level", std::to_string(d->node.level));
  // The table's positions count from 1, as assistive tools do (the download list's first row is 1).
  if (d->node.position) add("posinset", std::to_string(*d->node.position));
  if (d->node.set_size) add("setsize", std::to_string(*d->node.set_size));
  return out;
}

// The node's rectangle is relative to its window. With r.x = 40 in a window at entry.x = 300, a
// tool gets 340 for screen coordinates and 40 for window coordinates. The window's position is the
// one of the last sync.
void node_extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords) {
  const NodeData* d = data_of(component);
  if (!d || d->gone) {
    *x = *y = *width = *height = 0;
    return;
  }
  const widgets::NodeRect& r = d->node.rect;
  const bool screen = coords == ATK_XY_SCREEN;
  *x = gint(r.x) + (screen ? d->place->entry.x : 0);
  *y = gint(r.y) + (screen ? d->place->entry.y : 0);
  *width = gint(r.width);
  *height = gint(r.height);
}

AtkLayer node_layer(AtkComponent*) { return ATK_LAYER_WIDGET; }

// The kind of scrolling asked for is ignored. TRUE means that the request was queued, not that the
// node has already moved; ask() answers FALSE for a node gone.
gboolean node_scroll_to(AtkComponent* component, AtkScrollType) {
  const NodeData* d = data_of(component);
  if (!d || (d->node.actions & widgets::action_bit(NodeAction::scroll_into_view)) == 0) return FALSE;
  return a11y::internal::ask(*d, NodeAction::scroll_into_view);
}

void component_init(AtkComponentIface* iface) {
  iface->get_extents = node_extents;
  iface->get_layer = node_layer;
  iface->scroll_to = node_scroll_to;
}

// Built anew for each call from the node's record, so the count, the names and do_action share one
// order. An action's index is its place in this list.
std::vector<a11y::NamedAction> actions_of(gpointer obj) {
  const NodeData* d = data_of(obj);
  return d && !d->gone ? a11y::named_actions(d->node) : std::vector<a11y::NamedAction>{};
}

gint node_n_actions(AtkAction* action) { return gint(actions_of(action).size()); }

gboolean node_do_action(AtkAction* action, gint i) {
  const auto actions = actions_of(action);
  if (i < 0 || std::size_t(i) >= actions.size()) return FALSE;
  // The record is there: a list with an entry at `i` can only come from one.
  return a11y::internal::ask(*data_of(action), actions[std::size_t(i)].action);
}

// Names live in a static table: the string stays valid as ATK asks.
const gchar* node_action_name(AtkAction* action, gint i) {
  const auto actions = actions_of(action);
  if (i < 0 || std::size_t(i) >= actions.size()) return nullptr;
  return actions[std::size_t(i)].name.data();
}

void action_init(AtkActionIface* iface) {
  iface->get_n_actions = node_n_actions;
  iface->do_action = node_do_action;
  iface->get_name = node_action_name;
}

}  // namespace

namespace {

// A text that describes its window says so (a screen reader then reads it as the window's
// description, not once more as a loose label); a label and its control name each other.
AtkRelationSet* node_ref_relation_set(AtkObject* obj) {
  AtkRelationSet* set = ATK_OBJECT_CLASS(zd_access_node_parent_class)->ref_relation_set(obj);
  const NodeData* d = data_of(obj);
  if (!d || d->gone || !d->window) return set;
  if (d->node.describes_window) atk_relation_set_add_relation_by_type(set, ATK_RELATION_DESCRIPTION_FOR, d->window);
  // A control and the label beside it name each other.
  const auto& w = a11y::internal::window_data(d->window);
  // The check is needed because object_of gives the window for an id that isn't shown, and the
  // window would then be named as the control's label.
  if (d->node.labelled_by != 0 && w.place_of.contains(d->node.labelled_by))
    atk_relation_set_add_relation_by_type(set, ATK_RELATION_LABELLED_BY,
                                          a11y::internal::object_of(d->window, d->node.labelled_by));
  // The table links only from control to label, so the way back is a search through all shown
  // nodes. When node 12 has labelled_by = 11, the object of node 11 finds it here and names node
  // 12's object. The second bound guards against fewer objects than shown nodes.
  for (std::size_t i = 0; i < w.shown.size() && i < w.nodes.size(); ++i)
    if (w.shown[i].labelled_by == d->node.id) atk_relation_set_add_relation_by_type(set, ATK_RELATION_LABEL_FOR, w.nodes[i]);
  return set;
}

}  // namespace

static void zd_access_node_init(ZdAccessNode*) {}

// Types derived from this one inherit these functions, so a text node answers for children, states
// and relations without code of its own.
static void zd_access_node_class_init(ZdAccessNodeClass* klass) {
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_n_children = node_n_children;
  atk->ref_child = node_ref_child;
  atk->get_index_in_parent = node_index_in_parent;
  atk->ref_state_set = node_ref_state_set;
  atk->get_attributes = node_attributes;
  atk->ref_relation_set = node_ref_relation_set;
}

namespace a11y::internal {

int atk_role_of(const widgets::Node& node) {
  // Without a default case, compilers can warn when a new role is left out here; the return after
  // the switch serves a value outside the enum.
  switch (node.role) {
    case NodeRole::button: return ATK_ROLE_PUSH_BUTTON;
    case NodeRole::check_box: return ATK_ROLE_CHECK_BOX;
    case NodeRole::radio_button: return ATK_ROLE_RADIO_BUTTON;
    case NodeRole::link: return ATK_ROLE_LINK;
    case NodeRole::tab: return ATK_ROLE_PAGE_TAB;
    case NodeRole::edit: return ATK_ROLE_ENTRY;
    case NodeRole::combo_box: return ATK_ROLE_COMBO_BOX;
    // The same role serves two uses: with a parent it is a table's row, without one an entry of a
    // plain list.
    case NodeRole::list_option: return node.parent != 0 ? ATK_ROLE_TABLE_ROW : ATK_ROLE_LIST_ITEM;
    case NodeRole::cell: return ATK_ROLE_TABLE_CELL;
    case NodeRole::column_header: return ATK_ROLE_COLUMN_HEADER;
    case NodeRole::image: return ATK_ROLE_IMAGE;
    case NodeRole::tree_row: return ATK_ROLE_TREE_ITEM;
    case NodeRole::menu_item: return ATK_ROLE_MENU_ITEM;
    case NodeRole::menubar_item: return ATK_ROLE_MENU;
    case NodeRole::table: return ATK_ROLE_TABLE;
    case NodeRole::spin_box: return ATK_ROLE_SPIN_BUTTON;
    case NodeRole::text: return ATK_ROLE_LABEL;
    case NodeRole::scroll_bar: return ATK_ROLE_SCROLL_BAR;
    case NodeRole::tree: return ATK_ROLE_TREE;
    case NodeRole::menu_bar: return ATK_ROLE_MENU_BAR;
    case NodeRole::other: return ATK_ROLE_UNKNOWN;
  }
  return ATK_ROLE_UNKNOWN;
}

// Must run once on each new object before anything calls node_data on it. The ATK parent set here
// is the window, also for a node whose node.parent names another node.
void set_up_node(AtkObject* obj, AtkObject* window, std::shared_ptr<WindowPlace> place, const widgets::Node& node) {
  // The object owns this record and deletes it when it is finalized. The WindowPlace is shared, so
  // it lives at least as long as any node's record that refers to it.
  g_object_set_qdata_full(G_OBJECT(obj), data_quark(), new NodeData{std::move(place), node, window, false},
                          [](gpointer p) { delete static_cast<NodeData*>(p); });
  atk_object_set_role(obj, AtkRole(atk_role_of(node)));
  atk_object_set_name(obj, spoken_node_name(node).c_str());
  if (!node.author_id.empty()) atk_object_set_accessible_id(obj, node.author_id.c_str());
  atk_object_set_parent(obj, window);
}

AtkObject* make_node(AtkObject* window, std::shared_ptr<WindowPlace> place, const widgets::Node& node) {
  auto* obj = ATK_OBJECT(g_object_new(zd_access_node_get_type(), nullptr));
  set_up_node(obj, window, std::move(place), node);
  return obj;
}

// Dereferences unchecked: only for objects that went through set_up_node, derived types included.
NodeData& node_data(AtkObject* node) { return *data_of(node); }

std::string spoken_name(std::string_view name) { return intl::without_isolates(name); }

std::string spoken_node_name(const widgets::Node& node) {
  // Only a table's row with a value is named by its cells; a plain list entry and every other role
  // keep their own name.
  if (node.role != NodeRole::list_option || node.parent == 0 || node.value.empty()) return spoken_name(node.name);
  // The value lists the row's cells, its name among them when that column shows: the name comes
  // first, then the other cells.
  std::string cells = spoken_name(node.value);
  const std::string name = spoken_name(node.name);
  // Looks for the name as a whole cell and takes it out, so it isn't spoken twice. For name
  // "a.zip" and value "7, a.zip, 7 MB" the match is at 3 and ends at 8; erasing from 1 to 8 leaves
  // "7, 7 MB", and the result is "a.zip, 7, 7 MB".
  for (std::size_t at = cells.find(name); at != std::string::npos; at = cells.find(name, at + 1)) {
    const std::size_t end = at + name.size();
    // A match inside a longer cell doesn't count: for name "7" in "17, 7" the match at 1 has no
    // separator before it and is passed over, and the one at 4 is taken.
    const bool starts = at == 0 || (at >= 2 && cells.compare(at - 2, 2, ", ") == 0);
    const bool ends = end == cells.size() || cells.compare(end, 2, ", ") == 0;
    if (!starts || !ends) continue;
    if (at == 0) {
      cells.erase(0, end < cells.size() ? end + 2 : end);  // with the separator after it
    } else {
      cells.erase(at - 2, end - (at - 2));  // with the separator before it
    }
    // Only the first matching cell goes; another cell that happens to hold the same text is still
    // read.
    break;
  }
  // No cells are left when the name was the only one shown; the name then stands without a
  // trailing separator.
  return cells.empty() ? name : name + ", " + cells;
}

// A node that names itself or a parent not shown falls back to the window, so each node has a
// place in the tree and none is its own child. Reads place_of, which must be filled first.
widgets::NodeId parent_in(const WindowData& w, const widgets::Node& node) {
  return node.parent != 0 && node.parent != node.id && w.place_of.contains(node.parent) ? node.parent : 0;
}

// To be called whenever `shown` changes, as the places are indexes into it. Shown nodes 5 (parent
// 0), 6 and 7 (both parent 5) give children {0: [0], 5: [1, 2]}.
void index_tree(WindowData& w) {
  w.place_of.clear();
  w.children.clear();
  // A pass of its own, because a parent may stand after its child in the table and parent_in must
  // already find it. For an id that occurs twice, emplace keeps the first place.
  for (std::size_t i = 0; i < w.shown.size(); ++i) w.place_of.emplace(w.shown[i].id, i);
  for (std::size_t i = 0; i < w.shown.size(); ++i) w.children[parent_in(w, w.shown[i])].push_back(i);
}

// The object is borrowed: a caller that keeps it or hands it out as its own takes a reference.
AtkObject* object_of(AtkObject* window, widgets::NodeId id) {
  const WindowData& w = window_data(window);
  const auto at = id == 0 ? w.place_of.end() : w.place_of.find(id);
  return at == w.place_of.end() || at->second >= w.nodes.size() ? window : w.nodes[at->second];
}

// True means queued; the window acts on the request later, and its outcome isn't reported here.
bool ask(const NodeData& data, NodeAction action, std::string value) {
  if (data.gone || !data.place->table) return false;
  // Queued before the wake below, so that the frame it brings finds the request.
  data.place->table->queue({data.node.id, action, std::move(value)});
  // An idle window draws no frame: the request waits for the one this asks for.
  window::wake_ui();
  return true;
}

}  // namespace a11y::internal
