// The object of a spin box's node: its text (node_text) and, for assistive tools that step or read
// numbers, its number as a value, which they may set. A spin box that shows no number (a time
// picker) has a text node instead (tree_sync).
#include <atk/atk.h>

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "texts/language_digits.h"
#include "ui/access/internal/atk_objects.h"

GType zd_access_text_node_get_type();

namespace {

using a11y::internal::NodeData;

struct ZdAccessSpinNode {
  AtkObject parent;  // the text node type adds no fields
};
struct ZdAccessSpinNodeClass {
  AtkObjectClass parent;
};

void value_init(AtkValueIface* iface);

}  // namespace

GType zd_access_spin_node_get_type();
G_DEFINE_TYPE_WITH_CODE(ZdAccessSpinNode, zd_access_spin_node, zd_access_text_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_VALUE, value_init))

namespace {

const NodeData& data_of(gpointer obj) { return a11y::internal::node_data(ATK_OBJECT(obj)); }

// The whole text as a number (digits of any system with an optional minus sign); none for any
// other text. The text stays as shown: a reader hears the digits the window shows.
std::optional<double> number_of(const std::string& shown) {
  const std::string text = i18n::ascii_digits(shown);
  long long n = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, n);
  if (error != std::errc() || at != end || text.empty()) return std::nullopt;
  return double(n);
}

void value_and_text(AtkValue* value, gdouble* current, gchar** text) {
  const NodeData& d = data_of(value);
  const std::string shown = d.gone ? std::string() : d.node.value;
  if (current) *current = number_of(shown).value_or(0);
  if (text) *text = g_strdup(shown.c_str());
}

// The limits the box holds its number to; a reader that is told none takes 0 for both.
AtkRange* value_range(AtkValue* value) {
  const NodeData& d = data_of(value);
  if (d.gone || !d.node.range) return nullptr;
  return atk_range_new(d.node.range->minimum, d.node.range->maximum, nullptr);
}

gdouble value_increment(AtkValue*) { return 1; }  // the arrows and Up and Down step by one

void value_set(AtkValue* value, gdouble number) {
  const NodeData& d = data_of(value);
  if (d.gone || !number_of(d.node.value) || (d.node.actions & widgets::action_bit(widgets::NodeAction::set_value)) == 0)
    return;
  a11y::internal::ask(d, widgets::NodeAction::set_value, std::to_string(std::llround(number)));
}

void value_init(AtkValueIface* iface) {
  iface->get_value_and_text = value_and_text;
  iface->get_range = value_range;
  iface->get_increment = value_increment;
  iface->set_value = value_set;
}

}  // namespace

static void zd_access_spin_node_init(ZdAccessSpinNode*) {}
static void zd_access_spin_node_class_init(ZdAccessSpinNodeClass*) {}

namespace a11y::internal {

AtkObject* make_spin_node(AtkObject* window, std::shared_ptr<WindowPlace> place, const widgets::Node& node) {
  auto* obj = ATK_OBJECT(g_object_new(zd_access_spin_node_get_type(), nullptr));
  set_up_node(obj, window, std::move(place), node);
  return obj;
}

}  // namespace a11y::internal
