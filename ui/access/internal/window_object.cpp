// One open window's object: a frame, dialog or plain window (popups, tool windows) named by its title, its nodes as children, its place
// on the screen, and the window signals (activate, deactivate) that tell a screen reader which
// window has the keyboard.
#include <atk/atk.h>

#include <algorithm>

#include "ui/access/internal/atk_objects.h"

namespace {

using a11y::internal::WindowData;

struct ZdAccessWindow {
  AtkObject parent;
};
struct ZdAccessWindowClass {
  AtkObjectClass parent;
};

GQuark data_quark() { return g_quark_from_static_string("zd-access-window"); }

WindowData* data_of(gpointer obj) { return static_cast<WindowData*>(g_object_get_qdata(G_OBJECT(obj), data_quark())); }

void component_init(AtkComponentIface* iface);
void window_iface_init(AtkWindowIface*) {}

}  // namespace

GType zd_access_window_get_type();
G_DEFINE_TYPE_WITH_CODE(ZdAccessWindow, zd_access_window, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, component_init)
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, window_iface_init))

namespace {

// The nodes that belong to no other node of the window.
const std::vector<std::size_t>* top_nodes(AtkObject* obj) {
  const auto* d = data_of(obj);
  if (!d || d->gone) return nullptr;
  const auto at = d->children.find(0);
  return at == d->children.end() ? nullptr : &at->second;
}

gint window_n_children(AtkObject* obj) {
  const auto* top = top_nodes(obj);
  return top ? gint(top->size()) : 0;
}

AtkObject* window_ref_child(AtkObject* obj, gint i) {
  const auto* top = top_nodes(obj);
  if (!top || i < 0 || std::size_t(i) >= top->size()) return nullptr;
  return ATK_OBJECT(g_object_ref(data_of(obj)->nodes[(*top)[std::size_t(i)]]));
}

gint window_index_in_parent(AtkObject* obj) {
  AtkObject* app = atk_object_get_parent(obj);
  if (!app) return -1;
  const auto& windows = a11y::internal::app_data(app).windows;
  const auto at = std::ranges::find(windows, obj);
  return at == windows.end() ? -1 : gint(at - windows.begin());
}

AtkStateSet* window_ref_state_set(AtkObject* obj) {
  AtkStateSet* set = ATK_OBJECT_CLASS(zd_access_window_parent_class)->ref_state_set(obj);
  const auto* d = data_of(obj);
  if (!d || d->gone) {
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  for (AtkStateType s : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE, ATK_STATE_SHOWING,
                         ATK_STATE_RESIZABLE})
    atk_state_set_add_state(set, s);
  if (d->place->entry.active) atk_state_set_add_state(set, ATK_STATE_ACTIVE);
  if (d->place->entry.kind == window::WindowKind::modal_dialog) atk_state_set_add_state(set, ATK_STATE_MODAL);
  return set;
}

// The texts that describe the window (its message, its question).
AtkRelationSet* window_ref_relation_set(AtkObject* obj) {
  AtkRelationSet* set = ATK_OBJECT_CLASS(zd_access_window_parent_class)->ref_relation_set(obj);
  const auto* d = data_of(obj);
  if (!d || d->gone) return set;
  for (std::size_t i = 0; i < d->nodes.size() && i < d->shown.size(); ++i)
    if (d->shown[i].describes_window) atk_relation_set_add_relation_by_type(set, ATK_RELATION_DESCRIBED_BY, d->nodes[i]);
  return set;
}

void window_extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords) {
  const auto* d = data_of(component);
  const widgets::NodeWindowEntry* e = d && !d->gone ? &d->place->entry : nullptr;
  *x = e && coords == ATK_XY_SCREEN ? e->x : 0;
  *y = e && coords == ATK_XY_SCREEN ? e->y : 0;
  *width = e ? e->width : 0;
  *height = e ? e->height : 0;
}

AtkLayer window_layer(AtkComponent*) { return ATK_LAYER_WINDOW; }

void component_init(AtkComponentIface* iface) {
  iface->get_extents = window_extents;
  iface->get_layer = window_layer;
}

}  // namespace

static void zd_access_window_init(ZdAccessWindow*) {}

static void zd_access_window_class_init(ZdAccessWindowClass* klass) {
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_n_children = window_n_children;
  atk->ref_child = window_ref_child;
  atk->get_index_in_parent = window_index_in_parent;
  atk->ref_state_set = window_ref_state_set;
  atk->ref_relation_set = window_ref_relation_set;
}

namespace a11y::internal {

AtkObject* make_window(AtkObject* app, std::shared_ptr<WindowPlace> place) {
  auto* obj = ATK_OBJECT(g_object_new(zd_access_window_get_type(), nullptr));
  const window::WindowKind kind = place->entry.kind;
  const std::string title = place->entry.title;
  auto* d = new WindowData;
  d->place = std::move(place);
  g_object_set_qdata_full(G_OBJECT(obj), data_quark(), d, [](gpointer p) {
    auto* data = static_cast<WindowData*>(p);
    for (AtkObject* n : data->nodes) g_object_unref(n);
    delete data;
  });
  atk_object_set_role(obj, AtkRole(atk_window_role(kind)));
  atk_object_set_name(obj, spoken_name(title).c_str());
  atk_object_set_parent(obj, app);
  return obj;
}

WindowData& window_data(AtkObject* window) { return *data_of(window); }

int atk_window_role(window::WindowKind kind) {
  switch (kind) {
    case window::WindowKind::main: return ATK_ROLE_FRAME;
    case window::WindowKind::dialog: case window::WindowKind::modal_dialog: return ATK_ROLE_DIALOG;
    // A popup list or menu and a tool window are windows of their own, neither frame nor dialog.
    case window::WindowKind::popup: case window::WindowKind::tool: return ATK_ROLE_WINDOW;
  }
  return ATK_ROLE_WINDOW;
}

}  // namespace a11y::internal
