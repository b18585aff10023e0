// The object of a node whose value is text (edit, combo and spin boxes): the value read as text in
// characters, words, sentences and lines, and set by assistive tools, which asks the window to set
// the node's value.
#include <atk/atk.h>

#include <cstring>
#include <string>

#include "ui/access/internal/atk_objects.h"
#include "ui/access/text_units.h"

GType zd_access_node_get_type();

namespace {

using a11y::internal::NodeData;

// GObject requires a derived instance to be at least as large as its parent's. Should ZdAccessNode
// gain fields, this struct must begin with that type instead of AtkObject.
struct ZdAccessTextNode {
  AtkObject parent;  // the node type adds no fields
};
struct ZdAccessTextNodeClass {
  AtkObjectClass parent;
};

void text_init(AtkTextIface* iface);
void editable_init(AtkEditableTextIface* iface);

}  // namespace

GType zd_access_text_node_get_type();
G_DEFINE_TYPE_WITH_CODE(ZdAccessTextNode, zd_access_text_node, zd_access_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, text_init)
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_EDITABLE_TEXT, editable_init))

namespace {

// Goes through node_data because the record is kept under the node type's key, which is private to
// that source.
const NodeData& data_of(gpointer obj) { return a11y::internal::node_data(ATK_OBJECT(obj)); }
// A copy of the value as last synced. A node gone reads as empty text, so the functions below need
// no check of their own.
std::string value_of(gpointer obj) {
  const NodeData& d = data_of(obj);
  return d.gone ? std::string() : d.node.value;
}

// ATK counts offsets in characters, not bytes, so the UTF-8 value is never indexed directly. The
// string is a new one that the caller frees with g_free.
gchar* text_get_text(AtkText* text, gint start, gint end) {
  return g_strdup(a11y::character_range(value_of(text), start, end).c_str());
}

gint text_character_count(AtkText* text) { return a11y::character_count(value_of(text)); }

// Reads a range of one character and decodes it; 0 tells that there is no character at the offset.
gunichar text_character_at(AtkText* text, gint offset) {
  const std::string c = a11y::character_range(value_of(text), offset, offset + 1);
  return c.empty() ? 0 : g_utf8_get_char(c.c_str());
}

// The caret is the control's own; the node table does not tell where it is.
gint text_caret(AtkText*) { return -1; }

// The unit is found and cut out of one copy of the value, so the offsets given back belong to the
// text returned with them.
gchar* text_unit(AtkText* text, gint offset, a11y::TextUnit unit, gint* start, gint* end) {
  const std::string value = value_of(text);
  const a11y::UnitRange r = a11y::unit_at(value, offset, unit);
  *start = r.start;
  *end = r.end;
  return g_strdup(a11y::character_range(value, r.start, r.end).c_str());
}

gchar* text_string_at(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start, gint* end) {
  switch (granularity) {
    case ATK_TEXT_GRANULARITY_CHAR: return text_unit(text, offset, a11y::TextUnit::character, start, end);
    case ATK_TEXT_GRANULARITY_WORD: return text_unit(text, offset, a11y::TextUnit::word, start, end);
    case ATK_TEXT_GRANULARITY_SENTENCE: return text_unit(text, offset, a11y::TextUnit::sentence, start, end);
    case ATK_TEXT_GRANULARITY_LINE: return text_unit(text, offset, a11y::TextUnit::line, start, end);
    case ATK_TEXT_GRANULARITY_PARAGRAPH: return text_unit(text, offset, a11y::TextUnit::paragraph, start, end);
  }
  // Reached only for a value outside the enum; the tool then gets a single character instead of
  // nothing.
  return text_unit(text, offset, a11y::TextUnit::character, start, end);
}

// The older form, which tools still call: the unit's start boundaries are the ones kept.
gchar* text_at_offset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
  switch (boundary) {
    case ATK_TEXT_BOUNDARY_WORD_START: case ATK_TEXT_BOUNDARY_WORD_END:
      return text_unit(text, offset, a11y::TextUnit::word, start, end);
    case ATK_TEXT_BOUNDARY_SENTENCE_START: case ATK_TEXT_BOUNDARY_SENTENCE_END:
      return text_unit(text, offset, a11y::TextUnit::sentence, start, end);
    case ATK_TEXT_BOUNDARY_LINE_START: case ATK_TEXT_BOUNDARY_LINE_END:
      return text_unit(text, offset, a11y::TextUnit::line, start, end);
    case ATK_TEXT_BOUNDARY_CHAR: break;
  }
  return text_unit(text, offset, a11y::TextUnit::character, start, end);
}

// As with the caret, the node's record tells of no selection, so tools are told there is none.
gint text_n_selections(AtkText*) { return 0; }

gchar* text_selection(AtkText*, gint, gint* start, gint* end) {
  *start = *end = 0;
  return nullptr;
}

// The whole text is one run without attributes, from 0 to its length, so a tool that steps from
// run to run reaches the end in one step.
AtkAttributeSet* text_run_attributes(AtkText* text, gint, gint* start, gint* end) {
  *start = 0;
  *end = a11y::character_count(value_of(text));
  return nullptr;
}

void text_init(AtkTextIface* iface) {
  iface->get_text = text_get_text;
  iface->get_character_count = text_character_count;
  iface->get_character_at_offset = text_character_at;
  iface->get_caret_offset = text_caret;
  iface->get_string_at_offset = text_string_at;
  iface->get_text_at_offset = text_at_offset;
  iface->get_n_selections = text_n_selections;
  iface->get_selection = text_selection;
  iface->get_run_attributes = text_run_attributes;
}

// Every edit becomes the node's whole new value, set by the control in its next frame.
void set_value(AtkEditableText* text, std::string value) {
  const NodeData& d = data_of(text);
  // A control that doesn't offer set_value, such as a read-only one, is left alone. ATK's edit
  // calls return nothing, so the tool isn't told.
  if ((d.node.actions & widgets::action_bit(widgets::NodeAction::set_value)) == 0) return;
  a11y::internal::ask(d, widgets::NodeAction::set_value, std::move(value));
}

// Null contents are taken as empty text and clear the value.
void editable_set_contents(AtkEditableText* text, const gchar* contents) { set_value(text, contents ? contents : ""); }

void editable_insert(AtkEditableText* text, const gchar* inserted, gint length, gint* position) {
  if (!inserted || !position) return;
  // ATK gives the length in bytes, negative for a string that ends at its NUL, while the position
  // counts characters. Inserting "é" (two bytes) at position 1 of "abc" asks for "aébc" and moves
  // the position to 2.
  const std::string_view piece(inserted, length < 0 ? std::strlen(inserted) : std::size_t(length));
  set_value(text, a11y::insert_characters(value_of(text), *position, piece));
  *position += a11y::character_count(piece);
}

// Sends the text that remains, not the range: the window only knows how to set a whole value.
void editable_delete(AtkEditableText* text, gint start, gint end) {
  set_value(text, a11y::remove_characters(value_of(text), start, end));
}

void editable_init(AtkEditableTextIface* iface) {
  iface->set_text_contents = editable_set_contents;
  iface->insert_text = editable_insert;
  iface->delete_text = editable_delete;
}

}  // namespace

static void zd_access_text_node_init(ZdAccessTextNode*) {}
// Nothing to override: children, states, relations and actions come from the node class, and the
// text interfaces are filled in by their own init functions.
static void zd_access_text_node_class_init(ZdAccessTextNodeClass*) {}

namespace a11y::internal {

// Differs from make_node only in the type created. The record is the same, so node_data and the
// tree functions treat both alike. The caller owns the reference.
AtkObject* make_text_node(AtkObject* window, std::shared_ptr<WindowPlace> place, const widgets::Node& node) {
  auto* obj = ATK_OBJECT(g_object_new(zd_access_text_node_get_type(), nullptr));
  set_up_node(obj, window, std::move(place), node);
  return obj;
}

}  // namespace a11y::internal
