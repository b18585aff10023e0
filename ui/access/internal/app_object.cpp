// The application's object, the root of the program's accessible tree, and the toolkit hooks
// through which the bridge finds it.
#include <atk/atk.h>

#include <algorithm>

#include "ui/access/internal/atk_objects.h"

namespace {

// The instance has no fields of its own: the record hangs on the object as qdata and is found
// through data_of.
struct ZdAccessApp {
  AtkObject parent;
};
struct ZdAccessAppClass {
  AtkObjectClass parent;
};

GQuark data_quark() { return g_quark_from_static_string("zd-access-app"); }

// Null until make_app has attached the record, which is after g_object_new returns; the two child
// functions below check for that.
a11y::internal::AppData* data_of(AtkObject* obj) {
  return static_cast<a11y::internal::AppData*>(g_object_get_qdata(G_OBJECT(obj), data_quark()));
}

AtkObject* g_root = nullptr;  // the installed root; accessibility thread

}  // namespace

GType zd_access_app_get_type();
G_DEFINE_TYPE(ZdAccessApp, zd_access_app, ATK_TYPE_OBJECT)

namespace {

gint app_n_children(AtkObject* obj) {
  const auto* d = data_of(obj);
  return d ? gint(d->windows.size()) : 0;
}

// Returns a new reference that the caller must drop. With two windows, 0 and 1 give an object,
// while -1 and 2 give null.
AtkObject* app_ref_child(AtkObject* obj, gint i) {
  const auto* d = data_of(obj);
  if (!d || i < 0 || std::size_t(i) >= d->windows.size()) return nullptr;
  return ATK_OBJECT(g_object_ref(d->windows[std::size_t(i)]));
}

AtkObject* root() { return g_root; }
const gchar* toolkit_name() { return "zarodownload"; }
const gchar* toolkit_version() { return "1"; }

}  // namespace

static void zd_access_app_init(ZdAccessApp*) {}

static void zd_access_app_class_init(ZdAccessAppClass* klass) {
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_n_children = app_n_children;
  atk->ref_child = app_ref_child;
}

namespace a11y::internal {

AtkObject* make_app() {
  auto* obj = ATK_OBJECT(g_object_new(zd_access_app_get_type(), nullptr));
  // The record belongs to the object: when the last reference goes, this function drops the
  // references held on the windows and then deletes the record.
  g_object_set_qdata_full(G_OBJECT(obj), data_quark(), new AppData, [](gpointer p) {
    auto* d = static_cast<AppData*>(p);
    for (AtkObject* w : d->windows) g_object_unref(w);
    delete d;
  });
  atk_object_set_role(obj, ATK_ROLE_APPLICATION);
  atk_object_set_name(obj, "zarodownload");
  return obj;
}

// Takes no reference: the caller keeps `app` alive for as long as ATK may ask for the root.
void install_root(AtkObject* app) {
  g_root = app;
  auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
  util->get_root = root;
  util->get_toolkit_name = toolkit_name;
  util->get_toolkit_version = toolkit_version;
  g_type_class_unref(util);
}

// Only for an object from make_app, as the record is dereferenced unchecked.
AppData& app_data(AtkObject* app) { return *data_of(app); }

}  // namespace a11y::internal
