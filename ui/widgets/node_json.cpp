/*
 * Converts nodes and window entries to JSON objects and back through the to_json and from_json
 * overloads that nlohmann::json finds by argument type. Writing leaves out some node fields when
 * they hold nothing, and reading puts the matching default back, so key names and defaults on the
 * two sides must change together. Reading throws when a node's id or role or a window's key is
 * missing, while other missing keys are tolerated.
 */
#include "ui/widgets/node_json.h"

namespace widgets {

namespace {

template <class T>
void put_optional(nlohmann::json& out, const char* key, const std::optional<T>& value) {
  if (value) out[key] = *value;
}

template <class T>
void get_optional(const nlohmann::json& in, const char* key, std::optional<T>& value) {
  const auto at = in.find(key);
  // A missing key clears the value, which keeps unset apart from false or 0; a value of the wrong
  // type throws.
  value = at == in.end() ? std::nullopt : std::optional<T>(at->get<T>());
}

}  // namespace

void to_json(nlohmann::json& out, const Node& node) {
  out = {{"id", node.id},
         {"role", role_name(node.role)},
         {"name", node.name},
         {"text", node.text},
         {"value", node.value},
         {"rect", {node.rect.x, node.rect.y, node.rect.width, node.rect.height}},
         {"enabled", node.enabled},
         {"focused", node.focused},
         {"level", node.level},
         {"has_popup", node.has_popup},
         {"default", node.is_default}};
  // From here on keys appear only when they differ from what from_json assumes: a parent or
  // labelled_by of 0 stands for none.
  if (!node.author_id.empty()) out["author_id"] = node.author_id;
  if (node.describes_window) out["describes_window"] = true;
  if (node.mixed) out["mixed"] = true;
  if (node.range) out["range"] = {node.range->minimum, node.range->maximum};
  if (node.parent != 0) out["parent"] = node.parent;
  if (node.labelled_by != 0) out["labelled_by"] = node.labelled_by;
  put_optional(out, "checked", node.checked);
  put_optional(out, "selected", node.selected);
  put_optional(out, "expanded", node.expanded);
  put_optional(out, "position", node.position);
  put_optional(out, "set_size", node.set_size);
  nlohmann::json actions = nlohmann::json::array();
  // scroll_into_view must stay the last NodeAction, or actions after it would not be written.
  for (int a = 0; a <= int(NodeAction::scroll_into_view); ++a)
    if (node.actions & action_bit(NodeAction(a))) actions.push_back(action_name(NodeAction(a)));
  out["actions"] = std::move(actions);
}

void from_json(const nlohmann::json& in, Node& node) {
  // Start from defaults so that a reused node keeps nothing old; the actions below are only OR-ed
  // in.
  node = Node{};
  node.id = in.at("id").get<NodeId>();
  // An unknown role name becomes other instead of failing the whole node.
  node.role = role_from_name(in.at("role").get<std::string>()).value_or(NodeRole::other);
  node.name = in.value("name", "");
  node.author_id = in.value("author_id", "");
  node.text = in.value("text", "");
  node.value = in.value("value", "");
  // A rect that doesn't have four entries is ignored and leaves the default.
  if (const auto r = in.find("rect"); r != in.end() && r->size() == 4)
    node.rect = {(*r)[0].get<float>(), (*r)[1].get<float>(), (*r)[2].get<float>(), (*r)[3].get<float>()};
  node.enabled = in.value("enabled", true);
  node.focused = in.value("focused", false);
  node.level = in.value("level", 0u);
  node.has_popup = in.value("has_popup", false);
  node.is_default = in.value("default", false);
  node.describes_window = in.value("describes_window", false);
  node.mixed = in.value("mixed", false);
  if (const auto r = in.find("range"); r != in.end() && r->size() == 2)
    node.range = widgets::NodeRange{(*r)[0].get<double>(), (*r)[1].get<double>()};
  node.parent = in.value("parent", NodeId{0});
  node.labelled_by = in.value("labelled_by", NodeId{0});
  get_optional(in, "checked", node.checked);
  get_optional(in, "selected", node.selected);
  get_optional(in, "expanded", node.expanded);
  get_optional(in, "position", node.position);
  get_optional(in, "set_size", node.set_size);
  // Action names that action_from_name doesn't know are skipped.
  for (const auto& a : in.value("actions", nlohmann::json::array()))
    if (const auto action = action_from_name(a.get<std::string>())) node.actions |= action_bit(*action);
}

void to_json(nlohmann::json& out, const NodeWindowEntry& window) {
  out = {{"window", window.key}, {"title", window.title}, {"frames", window.frames}, {"x11", window.x11_window},
         {"kind", static_cast<int>(window.kind)}, {"x", window.x}, {"y", window.y}, {"width", window.width},
         {"height", window.height}, {"active", window.active},
         {"focus_mark", window.focus_mark}};
}

void from_json(const nlohmann::json& in, NodeWindowEntry& window) {
  window = NodeWindowEntry{};
  window.key = in.at("window").get<std::uint64_t>();
  window.title = in.value("title", "");
  // value returns the type of its default, so the 64-bit zero here and the 0ul below keep large
  // numbers from being cut to int.
  window.frames = in.value("frames", std::uint64_t{0});
  window.x11_window = in.value("x11", 0ul);
  // The kind travels as its number, unlike roles and actions, so renumbering WindowKind changes
  // the wire form.
  window.kind = static_cast<window::WindowKind>(in.value("kind", static_cast<int>(window.kind)));
  window.x = in.value("x", 0);
  window.y = in.value("y", 0);
  window.width = in.value("width", 0);
  window.height = in.value("height", 0);
  window.active = in.value("active", false);
  window.focus_mark = in.value("focus_mark", false);
}

}  // namespace widgets
