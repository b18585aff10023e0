/*
 * Turns a frame's draw data into a flat run of bytes and compares it with the bytes kept from the
 * last frame drawn. A match leaves the kept bytes alone; anything else replaces them, so the
 * caller must then really draw. A frame that cannot be compared is stored as unknown, and the one
 * after it is drawn too.
 */
#include "ui/window/internal/last_drawn_frame.h"

#include <imgui.h>

#include <cstring>
#include <utility>

namespace window::internal {
namespace {

template <typename T>
void append_value(std::vector<unsigned char>& out, const T& value) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof value);
}

void append_bytes(std::vector<unsigned char>& out, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

}  // namespace

bool LastDrawnFrame::same(const ImDrawData& data, const ImVec4& clear, int width, int height) {
  // The frame as bytes: the surface, then each list's vertices, indices and commands field by
  // field (a command's padding is no part of what it draws).
  now_.clear();
  append_value(now_, width), append_value(now_, height);
  append_value(now_, clear.x), append_value(now_, clear.y), append_value(now_, clear.z), append_value(now_, clear.w);
  append_value(now_, data.DisplayPos.x), append_value(now_, data.DisplayPos.y);
  append_value(now_, data.DisplaySize.x), append_value(now_, data.DisplaySize.y);
  append_value(now_, data.FramebufferScale.x), append_value(now_, data.FramebufferScale.y);
  append_value(now_, data.CmdListsCount);
  bool comparable = data.Valid;
  for (int i = 0; i < data.CmdListsCount && comparable; ++i) {
    const ImDrawList& list = *data.CmdLists[i];
    // The counts go ahead of the contents so that different splits cannot give the same bytes:
    // with the toolkit's default types, ten 2-byte indices fill as much as one 20-byte vertex.
    append_value(now_, list.VtxBuffer.Size), append_value(now_, list.IdxBuffer.Size), append_value(now_, list.CmdBuffer.Size);
    append_bytes(now_, list.VtxBuffer.Data, static_cast<std::size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert));
    append_bytes(now_, list.IdxBuffer.Data, static_cast<std::size_t>(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      // A callback draws what no list shows.
      if (cmd.UserCallback != nullptr && cmd.UserCallback != ImDrawCallback_ResetRenderState) comparable = false;
      append_value(now_, cmd.ClipRect.x), append_value(now_, cmd.ClipRect.y), append_value(now_, cmd.ClipRect.z), append_value(now_, cmd.ClipRect.w);
      append_value(now_, cmd.TextureId), append_value(now_, cmd.VtxOffset), append_value(now_, cmd.IdxOffset), append_value(now_, cmd.ElemCount);
      append_value(now_, cmd.UserCallback != nullptr);
    }
  }
  // Floats are compared by their bits: 0.0 against -0.0 counts as a change, which costs one extra
  // drawing but never skips a needed one.
  const bool unchanged = comparable && known_ && now_.size() == last_.size() &&
                         std::memcmp(now_.data(), last_.data(), now_.size()) == 0;
  if (unchanged) return true;
  // Swapping keeps the storage of both vectors for later frames; the old bytes left in now_ are
  // cleared by the next call.
  std::swap(now_, last_);
  known_ = comparable;
  return false;
}

}  // namespace window::internal
