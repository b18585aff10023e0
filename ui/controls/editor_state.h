#pragma once
// The editor state of one edit box: caret and selection (byte offsets into the caller's text,
// always on character boundaries), the undo and redo history and the horizontal scroll, kept in the
// window's UI state under the box's widget id. The text itself stays the caller's; every call that
// edits takes it. This is also what the Edit context menu acts on. UI thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/widgets/ui_state.h"

namespace winui {

class EditorState {
 public:
  [[nodiscard]] std::size_t caret() const { return caret_; }
  [[nodiscard]] std::size_t anchor() const { return anchor_; }
  // The selected bytes [first, second), first <= second.
  [[nodiscard]] std::pair<std::size_t, std::size_t> selection() const;
  [[nodiscard]] bool has_selection() const { return caret_ != anchor_; }
  // A password box hands out nothing: copy and cut give no text.
  void set_password(bool on) { password_ = on; }
  [[nodiscard]] bool password() const { return password_; }

  void select_all(const std::string& text);
  // Moves the caret (and the anchor unless `extend`), both snapped onto character boundaries.
  void place_caret(const std::string& text, std::size_t caret, bool extend);
  void set_selection(const std::string& text, std::size_t anchor, std::size_t caret);
  // Holds caret and anchor within a text the caller changed.
  void fit(const std::string& text);

  // The selected text for the clipboard; none when nothing is selected or in a password box.
  [[nodiscard]] std::optional<std::string> copy(const std::string& text) const;
  // Copy, then delete the selection; none (nothing changed) when copy gives nothing.
  std::optional<std::string> cut(std::string& text);
  // Replaces the selection by `piece` (already cleaned for the box); the caret goes after it.
  // `typing` merges runs of typed text into one undo step. False when nothing changed.
  bool insert(std::string& text, std::string_view piece, bool typing = false);
  bool paste(std::string& text, std::string_view cleaned) { return insert(text, cleaned); }
  bool delete_selection(std::string& text);
  // Deletes [from, to) (a key's reach when nothing is selected).
  bool erase(std::string& text, std::size_t from, std::size_t to);

  bool undo(std::string& text);
  bool redo(std::string& text);
  [[nodiscard]] bool can_undo() const { return !undo_.empty(); }
  [[nodiscard]] bool can_redo() const { return !redo_.empty(); }

  // Painting's own: how far the line is scrolled (pixels), and whether the box held the keyboard
  // focus in the last frame it was drawn in.
  float scroll = 0;
  bool had_focus = false;
  std::uint64_t seen_pass = 0;
  bool selecting = false;  // a pointer press that began on the text drags the selection
  std::string drawn_text;  // the text as the box left it in the last frame it was drawn in

 private:
  struct Snapshot {
    std::string text;
    std::size_t caret = 0, anchor = 0;
  };
  void remember(const std::string& text, bool typing);
  // Undo and redo alike: the last snapshot of `from` becomes the text, the text goes onto `to`.
  bool step_back(std::vector<Snapshot>& from, std::vector<Snapshot>& to, std::string& text);

  std::size_t caret_ = 0, anchor_ = 0;
  bool password_ = false;
  bool typing_ = false;
  std::vector<Snapshot> undo_, redo_;
};

// The editor state kept under `id` in the window being drawn, made empty on first use; the same
// object every frame while the id stays in use.
[[nodiscard]] std::shared_ptr<EditorState> editor_state(widgets::WidgetId id);
// The state under `id` when there is one.
[[nodiscard]] std::shared_ptr<EditorState> find_editor_state(widgets::WidgetId id);

}  // namespace winui
