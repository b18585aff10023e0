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

inline bool item_add(const ImRect& bb, ImGuiID id, const ImRect* nav_bb = nullptr, ImGuiItemFlags extra_flags = 0,
                     bool opening_focus = false) {
  if (id != 0) ImGui::KeepAliveID(id);
  if (!opening_focus || (extra_flags & ImGuiItemFlags_NoNav) != 0) extra_flags |= ImGuiItemFlags_NoNavDefaultFocus;
  return ImGui::ItemAdd(bb, id, nav_bb, extra_flags);
}

}  // namespace widgets
