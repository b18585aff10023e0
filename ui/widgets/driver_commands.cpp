/*
 * Turns one JSON request into one JSON answer: driver_command parses the text, run picks the
 * operation by its "op" field, and the result or a failure object goes back as text. An action is
 * only queued on the window's node table, so its "ok" says that it was accepted, not that a
 * control has carried it out.
 */
#include "ui/widgets/driver_commands.h"

#include <nlohmann/json.hpp>

#include "ui/window/window_shell.h"
#include "ui/widgets/node_json.h"

namespace widgets {

namespace {

using nlohmann::json;

json failure(std::string_view error) { return {{"ok", false}, {"error", error}}; }

json run(const json& in) {
  const std::string op = in.value("op", "");
  if (op == "windows") return {{"ok", true}, {"windows", node_windows()}};
  const std::uint64_t window = in.value("window", std::uint64_t{0});
  if (op == "nodes") {
    const auto table = node_table(window);
    if (!table) return failure("no such window");
    return {{"ok", true}, {"frames", table->frames()}, {"nodes", table->nodes()}};
  }
  if (op == "act") {
    const auto table = node_table(window);
    if (!table) return failure("no such window");
    const auto action = action_from_name(in.value("action", ""));
    if (!action) return failure("unknown action");
    table->queue({in.value("id", NodeId{0}), *action, in.value("value", "")});
    // Woken after the queueing, so that the frame this brings about can find the action.
    window::wake_ui();
    return {{"ok", true}};
  }
  if (op == "type") return type_text(window, in.value("text", "")) ? json{{"ok", true}} : failure("no such window");
  if (op == "key") return send_key(window, in.value("key", "")) ? json{{"ok", true}} : failure("unknown window or key");
  if (op == "screenshot")
    return save_screenshot(window, in.value("path", "")) ? json{{"ok", true}} : failure("no picture of the window");
  return failure("unknown op");
}

}  // namespace

std::string driver_command(std::string_view request) {
  const json in = json::parse(request, nullptr, false);
  if (in.is_discarded() || !in.is_object()) return failure("not a JSON object").dump();
  // A field of the wrong type, such as "window":"x", makes value() throw, which becomes an error
  // answer here.
  try {
    return run(in).dump();
  } catch (const json::exception& e) {
    return failure(e.what()).dump();
  }
}

}  // namespace widgets
