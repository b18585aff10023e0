/*
 * Collects the nodes of one frame and passes finished frames and action requests across threads.
 * The thread that builds the frame calls begin_frame, then record, recorded and request, then
 * end_frame; nodes, frames and queue may be called from others. mutex_ guards published_, frames_
 * and queued_, while building_, building_at_ and current_ are used without it and so belong to the
 * building thread alone.
 */
#include "ui/widgets/node_table.h"

#include <algorithm>
#include <array>
#include <utility>

namespace widgets {

namespace {

// role_name indexes this by enum value and role_from_name reverses it, so the order must follow
// NodeRole.
constexpr std::array<std::string_view, 21> kRoleNames = {
    "button", "check box", "radio button", "link",  "tab",      "edit",  "combo box", "list option",
    "tree row", "menu item", "menu bar item", "table", "spin box", "text", "other",
    "scroll bar", "tree", "menu bar", "cell", "column header", "image"};
constexpr std::array<std::string_view, 6> kActionNames = {"press",    "set value",    "expand",
                                                          "collapse", "context menu", "scroll into view"};

}  // namespace

std::string_view role_name(NodeRole role) { return kRoleNames[std::size_t(role)]; }

std::optional<NodeRole> role_from_name(std::string_view name) {
  const auto at = std::ranges::find(kRoleNames, name);
  if (at == kRoleNames.end()) return std::nullopt;
  return NodeRole(at - kRoleNames.begin());
}

std::string_view action_name(NodeAction action) { return kActionNames[std::size_t(action)]; }

std::optional<NodeAction> action_from_name(std::string_view name) {
  const auto at = std::ranges::find(kActionNames, name);
  if (at == kActionNames.end()) return std::nullopt;
  return NodeAction(at - kActionNames.begin());
}

void NodeTable::begin_frame() {
  building_.clear();
  building_at_.clear();
  std::lock_guard lock(mutex_);
  // A request queued after this waits for the next frame, and end_frame drops those taken here, so
  // each is visible for one frame.
  current_ = std::exchange(queued_, {});
}

Node& NodeTable::record(Node node) {
  // A frame records thousands of nodes (the list's rows with their cells): found by id, not by a walk.
  const auto [at, added] = building_at_.try_emplace(node.id, building_.size());
  // A repeated id replaces the node in its old place. The returned reference lasts until a later
  // new node makes the vector grow.
  if (!added) return building_[at->second] = std::move(node);
  return building_.emplace_back(std::move(node));
}

Node* NodeTable::recorded(NodeId id) {
  const auto at = building_at_.find(id);
  return at == building_at_.end() ? nullptr : &building_[at->second];
}

std::optional<std::string> NodeTable::request(NodeId id, NodeAction action) const {
  for (const ActionRequest& r : current_)
    if (r.id == id && r.action == action) return r.value;
  return std::nullopt;
}

void NodeTable::end_frame() {
  current_.clear();
  std::lock_guard lock(mutex_);
  // Copied, not moved, so recorded still finds this frame's nodes until the next begin_frame.
  published_ = building_;
  ++frames_;
}

std::vector<Node> NodeTable::nodes() const {
  std::lock_guard lock(mutex_);
  return published_;
}

std::uint64_t NodeTable::frames() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

void NodeTable::queue(ActionRequest request) {
  std::lock_guard lock(mutex_);
  queued_.push_back(std::move(request));
}

}  // namespace widgets
