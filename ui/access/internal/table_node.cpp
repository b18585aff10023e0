// The object of a table's node (the download list): the table interface that a screen reader's
// table commands use. Its columns are the header nodes among the table's children, its rows the
// row nodes, each found by its place in the whole list (its position), so that a row keeps its
// number while the rows around the view come and go; a row outside them answers nothing. A cell
// is the row's child that carries its column's number ("cell-<n>" beside the header's
// "column-<n>").
#include <atk/atk.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/access/internal/atk_objects.h"

GType zd_access_node_get_type();

namespace {

using a11y::internal::NodeData;
using a11y::internal::WindowData;
using widgets::NodeRole;

struct ZdAccessTableNode {
  AtkObject parent;
};
struct ZdAccessTableNodeClass {
  AtkObjectClass parent;
};

void table_init(AtkTableIface* iface);

}  // namespace

GType zd_access_table_node_get_type();
G_DEFINE_TYPE_WITH_CODE(ZdAccessTableNode, zd_access_table_node, zd_access_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TABLE, table_init))

namespace {

// The table's children as the bus shows them: its headers in order, and its rows by position.
struct Parts {
  const WindowData* window = nullptr;
  std::vector<std::size_t> headers;  // places in the window's nodes
  std::vector<std::size_t> rows;
  long row_count = 0;  // rows in the whole table
};

Parts parts_of(gpointer obj) {
  Parts out;
  const NodeData& d = a11y::internal::node_data(ATK_OBJECT(obj));
  if (d.gone || !d.window) return out;
  const WindowData& w = a11y::internal::window_data(d.window);
  out.window = &w;
  if (const auto at = w.children.find(d.node.id); at != w.children.end()) {
    for (const std::size_t i : at->second) {
      if (w.shown[i].role == NodeRole::column_header) out.headers.push_back(i);
      if (w.shown[i].role == NodeRole::list_option) out.rows.push_back(i);
    }
  }
  // The table's value is its number of rows; without one, the rows it holds.
  try {
    out.row_count = d.node.value.empty() ? long(out.rows.size()) : std::stol(d.node.value);
  } catch (...) {
    out.row_count = long(out.rows.size());
  }
  return out;
}

// The place of the row at 0-based `row` of the whole table, or none.
std::optional<std::size_t> row_place(const Parts& p, gint row) {
  for (const std::size_t i : p.rows)
    if (p.window->shown[i].position && long(*p.window->shown[i].position) == long(row) + 1) return i;
  return std::nullopt;
}

// The column number a header or cell carries in its id ("column-3", "cell-3").
std::string_view column_key(std::string_view author_id) {
  const std::size_t dash = author_id.rfind('-');
  return dash == std::string_view::npos ? std::string_view() : author_id.substr(dash + 1);
}

AtkObject* object_at(const Parts& p, std::size_t place) {
  return place < p.window->nodes.size() ? p.window->nodes[place] : nullptr;
}

AtkObject* table_ref_at(AtkTable* table, gint row, gint column) {
  const Parts p = parts_of(table);
  if (!p.window || column < 0 || std::size_t(column) >= p.headers.size()) return nullptr;
  const std::optional<std::size_t> at = row_place(p, row);
  if (!at) return nullptr;
  const std::string_view key = column_key(p.window->shown[p.headers[std::size_t(column)]].author_id);
  const widgets::NodeId row_id = p.window->shown[*at].id;
  if (const auto cells = p.window->children.find(row_id); cells != p.window->children.end()) {
    for (const std::size_t i : cells->second) {
      const widgets::Node& cell = p.window->shown[i];
      if (cell.role == NodeRole::cell && !key.empty() && column_key(cell.author_id) == key)
        if (AtkObject* obj = object_at(p, i)) return ATK_OBJECT(g_object_ref(obj));
    }
  }
  return nullptr;
}

gint table_n_rows(AtkTable* table) { return gint(parts_of(table).row_count); }
gint table_n_columns(AtkTable* table) { return gint(parts_of(table).headers.size()); }

gint table_index_at(AtkTable* table, gint row, gint column) {
  const gint columns = table_n_columns(table);
  return columns == 0 || row < 0 || column < 0 || column >= columns ? -1 : row * columns + column;
}
gint table_row_at_index(AtkTable* table, gint index) {
  const gint columns = table_n_columns(table);
  return columns == 0 || index < 0 ? -1 : index / columns;
}
gint table_column_at_index(AtkTable* table, gint index) {
  const gint columns = table_n_columns(table);
  return columns == 0 || index < 0 ? -1 : index % columns;
}

AtkObject* table_column_header(AtkTable* table, gint column) {
  const Parts p = parts_of(table);
  if (!p.window || column < 0 || std::size_t(column) >= p.headers.size()) return nullptr;
  AtkObject* obj = object_at(p, p.headers[std::size_t(column)]);
  return obj ? ATK_OBJECT(g_object_ref(obj)) : nullptr;
}

// The strings live in the header's object, which outlives the call.
const gchar* table_column_description(AtkTable* table, gint column) {
  AtkObject* header = table_column_header(table, column);
  if (!header) return nullptr;
  const gchar* name = atk_object_get_name(header);
  g_object_unref(header);
  return name;
}

gboolean table_is_row_selected(AtkTable* table, gint row) {
  const Parts p = parts_of(table);
  const std::optional<std::size_t> at = p.window ? row_place(p, row) : std::nullopt;
  return at && p.window->shown[*at].selected.value_or(false);
}
gboolean table_is_selected(AtkTable* table, gint row, gint) { return table_is_row_selected(table, row); }

gint table_selected_rows(AtkTable* table, gint** selected) {
  const Parts p = parts_of(table);
  std::vector<gint> rows;
  if (p.window)
    for (const std::size_t i : p.rows)
      if (p.window->shown[i].selected.value_or(false) && p.window->shown[i].position)
        rows.push_back(gint(*p.window->shown[i].position) - 1);
  if (selected) {
    *selected = rows.empty() ? nullptr : static_cast<gint*>(g_memdup2(rows.data(), rows.size() * sizeof(gint)));
  }
  return gint(rows.size());
}

void table_init(AtkTableIface* iface) {
  iface->ref_at = table_ref_at;
  iface->get_index_at = table_index_at;
  iface->get_row_at_index = table_row_at_index;
  iface->get_column_at_index = table_column_at_index;
  iface->get_n_rows = table_n_rows;
  iface->get_n_columns = table_n_columns;
  iface->get_column_header = table_column_header;
  iface->get_column_description = table_column_description;
  iface->is_row_selected = table_is_row_selected;
  iface->is_selected = table_is_selected;
  iface->get_selected_rows = table_selected_rows;
}

}  // namespace

static void zd_access_table_node_init(ZdAccessTableNode*) {}
static void zd_access_table_node_class_init(ZdAccessTableNodeClass*) {}

namespace a11y::internal {

AtkObject* make_table_node(AtkObject* window, std::shared_ptr<WindowPlace> place, const widgets::Node& node) {
  auto* obj = ATK_OBJECT(g_object_new(zd_access_table_node_get_type(), nullptr));
  set_up_node(obj, window, std::move(place), node);
  return obj;
}

}  // namespace a11y::internal
