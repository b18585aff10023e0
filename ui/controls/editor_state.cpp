/*
 * Edits the caller's text through a caret and an anchor, with snapshots of the whole text for undo
 * and redo. Insert and erase share one order: fit the positions to the text, remember the old
 * state, change the text, then leave caret and anchor together at the edit. Cut and delete end in
 * erase. Selecting, placing the caret and stepping through the history end a run of typing, so the
 * next typed text starts a new undo step.
 */
#include "ui/controls/editor_state.h"

#include <algorithm>

#include "ui/controls/text_bounds.h"

namespace winui {
namespace {

constexpr std::size_t kUndoSteps = 100;

// An offset inside a character goes back to its start: if one covers bytes 1 to 3, offset 2
// becomes 1. An offset at or past the end becomes the end.
std::size_t snap(const std::string& text, std::size_t at) {
  if (at >= text.size()) return text.size();
  const auto bounds = grapheme_bounds(text);
  const auto it = std::upper_bound(bounds.begin(), bounds.end(), at);
  return *std::prev(it);
}

}  // namespace

std::pair<std::size_t, std::size_t> EditorState::selection() const {
  return {std::min(caret_, anchor_), std::max(caret_, anchor_)};
}

void EditorState::select_all(const std::string& text) {
  anchor_ = 0;
  caret_ = text.size();
  typing_ = false;
}

void EditorState::place_caret(const std::string& text, std::size_t caret, bool extend) {
  caret_ = snap(text, caret);
  if (!extend) anchor_ = caret_;
  typing_ = false;
}

void EditorState::set_selection(const std::string& text, std::size_t anchor, std::size_t caret) {
  anchor_ = snap(text, anchor);
  caret_ = snap(text, caret);
  typing_ = false;
}

void EditorState::fit(const std::string& text) {
  // If the text shrinks to 4 bytes, a caret at 8 and an anchor at 2 become 4 and 2.
  if (caret_ > text.size() || anchor_ > text.size()) {
    caret_ = std::min(caret_, text.size());
    anchor_ = std::min(anchor_, text.size());
  }
}

std::optional<std::string> EditorState::copy(const std::string& text) const {
  if (password_ || !has_selection()) return std::nullopt;
  const auto [from, to] = selection();
  return text.substr(from, to - from);
}

std::optional<std::string> EditorState::cut(std::string& text) {
  auto out = copy(text);
  if (out) delete_selection(text);
  return out;
}

bool EditorState::insert(std::string& text, std::string_view piece, bool typing) {
  fit(text);
  // An empty piece over a selection is still an edit: it removes the selected text.
  if (piece.empty() && !has_selection()) return false;
  remember(text, typing);
  const auto [from, to] = selection();
  text.replace(from, to - from, piece);
  // Replacing bytes 2 to 5 by a piece of four bytes puts the caret at 6.
  caret_ = anchor_ = from + piece.size();
  typing_ = typing;
  return true;
}

bool EditorState::delete_selection(std::string& text) {
  fit(text);
  if (!has_selection()) return false;
  const auto [from, to] = selection();
  return erase(text, from, to);
}

bool EditorState::erase(std::string& text, std::size_t from, std::size_t to) {
  fit(text);
  // Clamped before the test, so a range that starts at or past the end returns false and adds no
  // undo step.
  to = std::min(to, text.size());
  if (from >= to) return false;
  remember(text, false);
  text.erase(from, to - from);
  caret_ = anchor_ = from;
  return true;
}

bool EditorState::undo(std::string& text) { return step_back(undo_, redo_, text); }

bool EditorState::redo(std::string& text) { return step_back(redo_, undo_, text); }

bool EditorState::step_back(std::vector<Snapshot>& from, std::vector<Snapshot>& to, std::string& text) {
  if (from.empty()) return false;
  // The current text is saved on the other stack before it is overwritten, so the opposite step
  // can bring it back.
  to.push_back({text, caret_, anchor_});
  Snapshot s = std::move(from.back());
  from.pop_back();
  text = std::move(s.text);
  caret_ = s.caret;
  anchor_ = s.anchor;
  typing_ = false;
  fit(text);
  return true;
}

void EditorState::remember(const std::string& text, bool typing) {
  // A run of typing is one step: only its first insert is remembered.
  if (typing && typing_ && !undo_.empty()) return;
  undo_.push_back({text, caret_, anchor_});
  if (undo_.size() > kUndoSteps) undo_.erase(undo_.begin());
  // A new edit drops the undone steps. The early return above needs no such clearing: undo ends a
  // typing run, so redo_ is already empty while one lasts.
  redo_.clear();
}

std::shared_ptr<EditorState> editor_state(widgets::WidgetId id) {
  auto found = find_editor_state(id);
  if (found) return found;
  // Held by shared pointer, so a caller's copy keeps the object alive even if the entry goes away.
  auto made = std::make_shared<EditorState>();
  widgets::ui_state().set(id, made);
  return made;
}

std::shared_ptr<EditorState> find_editor_state(widgets::WidgetId id) {
  return widgets::ui_state().get_or<std::shared_ptr<EditorState>>(id, nullptr);
}

}  // namespace winui
