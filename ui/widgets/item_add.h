#pragma once
// An item of the toolkit's window under an id of our own. The toolkit keeps its pressed (active)
// item only while that item's id is asked for in every frame, which it does when it makes the id
// from a label; our controls make their ids themselves, so a press held over more than one frame
// (any press on a busy machine, a slow click anywhere) lost the item at the second frame and the
// release clicked nothing. Every control adds its item through here.
//
// A window that opens gives the keyboard focus to its first field or its default button: only
// items added with `opening_focus` are the toolkit's candidates for that ("default focus"); an item
// that is no keyboard target (NoNav: texts, rows, backgrounds) never is, so no dialog opens with the
// focus on a text that a screen reader would then read as the focused control.
#include <imgui.h>
#include <imgui_internal.h>

namespace widgets {

// The tab stops a window drew in its frame, as far as the window keeping a focus needs them: the
// first, the first that may take the focus as the window opens (a field, the default button), and
// the one that takes over a focus whose control went away (the selected tab of a sheet whose page
// changed).
struct FrameTabStops {
  const ImGuiContext* ui = nullptr;
  const ImGuiWindow* window = nullptr;
  int frame = -1;
  ImGuiID first = 0, first_opening = 0, heir = 0;
};
inline thread_local FrameTabStops t_frame_tab_stops;

// `id`, drawn in this frame of the current window, takes the focus when the control that had it
// was not drawn in the frame (widgets::keep_some_focus).
inline void note_focus_heir(ImGuiID id) {
  const ImGuiContext& g = *GImGui;
  FrameTabStops& s = t_frame_tab_stops;
  if (s.ui != &g || s.frame != g.FrameCount) s = FrameTabStops{&g, g.CurrentWindow, g.FrameCount, 0, 0, 0};
  if (s.window == g.CurrentWindow) s.heir = id;
}

inline void note_tab_stop(ImGuiID id, ImGuiItemFlags flags, bool opening_focus) {
  const ImGuiContext& g = *GImGui;
  const ImGuiItemFlags all = flags | g.CurrentItemFlags;
  if (id == 0 || (all & ImGuiItemFlags_Inputable) == 0 ||
      (all & (ImGuiItemFlags_NoTabStop | ImGuiItemFlags_NoNav | ImGuiItemFlags_Disabled)) != 0)
    return;
  FrameTabStops& s = t_frame_tab_stops;
  if (s.ui != &g || s.frame != g.FrameCount) s = FrameTabStops{&g, g.CurrentWindow, g.FrameCount, 0, 0, 0};
  if (s.window != g.CurrentWindow) return;
  if (s.first == 0) s.first = id;
  if (opening_focus && s.first_opening == 0) s.first_opening = id;
}

inline bool item_add(const ImRect& bb, ImGuiID id, const ImRect* nav_bb = nullptr, ImGuiItemFlags extra_flags = 0,
                     bool opening_focus = false) {
  if (id != 0) ImGui::KeepAliveID(id);
  note_tab_stop(id, extra_flags, opening_focus);
  if (!opening_focus || (extra_flags & ImGuiItemFlags_NoNav) != 0) extra_flags |= ImGuiItemFlags_NoNavDefaultFocus;
  return ImGui::ItemAdd(bb, id, nav_bb, extra_flags);
}

}  // namespace widgets
