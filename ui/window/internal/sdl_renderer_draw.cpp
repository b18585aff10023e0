/*
 * Draws the toolkit's vertex lists with SDL_RenderGeometryRaw. Each toolkit context carries its
 * own DrawState in BackendRendererUserData, so the functions act on whichever context is current.
 * Init stores the state without a texture, a new frame uploads the font atlas when none is held,
 * and render turns each draw command into a clip rectangle and one geometry call. Shutdown must
 * run while the renderer still exists, because destroying a renderer frees its textures too.
 */
#include "ui/window/internal/sdl_renderer_draw.h"

#include <SDL2/SDL.h>
#include <imgui.h>

#include <cstddef>

namespace window::internal {
namespace {

// The renderer is borrowed from the caller of init; the font texture is made and destroyed here.
struct DrawState {
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* font_texture = nullptr;
};

// The context is checked first, as GetIO needs a current one. Null also means that init has not
// run or shutdown has.
DrawState* state() {
  return ImGui::GetCurrentContext() ? static_cast<DrawState*>(ImGui::GetIO().BackendRendererUserData) : nullptr;
}

// The pixels belong to the atlas and are not freed here. A row is 4 bytes a pixel, so an atlas 512
// wide has a pitch of 2048. On failure font_texture stays null and a later frame tries again.
bool make_font_texture(DrawState& s) {
  ImGuiIO& io = ImGui::GetIO();
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  s.font_texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width, height);
  if (!s.font_texture) return false;
  SDL_UpdateTexture(s.font_texture, nullptr, pixels, 4 * width);
  SDL_SetTextureBlendMode(s.font_texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(s.font_texture, SDL_ScaleModeLinear);
  io.Fonts->SetTexID(static_cast<ImTextureID>(s.font_texture));
  return true;
}

}  // namespace

bool sdl_renderer_draw_init(SDL_Renderer* renderer) {
  ImGuiIO& io = ImGui::GetIO();
  auto* s = new DrawState{renderer, nullptr};
  io.BackendRendererUserData = s;
  io.BackendRendererName = "zarodownload_sdl_renderer";
  // Lets one draw list pass 65536 vertices with 16-bit indices; render must then honour VtxOffset.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  return true;
}

void sdl_renderer_draw_shutdown() {
  DrawState* s = state();
  if (!s) return;
  // Comes before the user data is cleared, since invalidate finds the state through it.
  sdl_renderer_draw_invalidate();
  ImGuiIO& io = ImGui::GetIO();
  io.BackendRendererUserData = nullptr;
  io.BackendRendererName = nullptr;
  delete s;
}

void sdl_renderer_draw_invalidate() {
  DrawState* s = state();
  if (!s || !s->font_texture) return;
  SDL_DestroyTexture(s->font_texture);
  s->font_texture = nullptr;
  // The atlas would otherwise still hand out the id of the destroyed texture.
  ImGui::GetIO().Fonts->SetTexID(nullptr);
}

bool sdl_renderer_draw_new_frame() {
  DrawState* s = state();
  if (!s) return false;
  if (!s->font_texture && !make_font_texture(*s)) return false;
  // Every window draws from one atlas; its texture here is this renderer's own.
  ImGui::GetIO().Fonts->SetTexID(static_cast<ImTextureID>(s->font_texture));
  return true;
}

void sdl_renderer_draw_render(ImDrawData* data) {
  DrawState* s = state();
  if (!s || !data) return;
  // Positions and clip rectangles are in points; the shell sets the renderer's scale to the
  // framebuffer scale, so SDL maps them to pixels.
  const ImVec2 scale(1.0f, 1.0f);
  const float fb_width = data->DisplaySize.x;
  const float fb_height = data->DisplaySize.y;
  if (fb_width <= 0 || fb_height <= 0) return;

  SDL_Rect old_viewport;
  SDL_RenderGetViewport(s->renderer, &old_viewport);
  // With clipping off SDL reports an empty rectangle, so this flag tells "no clip" from a real one
  // when the state is put back.
  const SDL_bool old_clip_on = SDL_RenderIsClipEnabled(s->renderer);
  SDL_Rect old_clip;
  SDL_RenderGetClipRect(s->renderer, &old_clip);
  SDL_RenderSetViewport(s->renderer, nullptr);

  const ImVec2 clip_off = data->DisplayPos;
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    const ImDrawVert* vertices = list->VtxBuffer.Data;
    const ImDrawIdx* indices = list->IdxBuffer.Data;
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback) {
        // The reset value is a marker, not a function that can be called. It needs no work here,
        // as each draw sets its own clip and texture.
        if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
        continue;
      }
      const ImVec2 clip_min((cmd.ClipRect.x - clip_off.x) * scale.x, (cmd.ClipRect.y - clip_off.y) * scale.y);
      const ImVec2 clip_max((cmd.ClipRect.z - clip_off.x) * scale.x, (cmd.ClipRect.w - clip_off.y) * scale.y);
      // The clip is cut to the display: on 800 x 600, a clip from (-10, 20) to (900, 300) becomes
      // x 0, y 20, width 800, height 280. One wholly outside ends with hi at or below lo and is
      // skipped.
      const ImVec2 lo(clip_min.x < 0 ? 0 : clip_min.x, clip_min.y < 0 ? 0 : clip_min.y);
      const ImVec2 hi(clip_max.x > fb_width ? fb_width : clip_max.x, clip_max.y > fb_height ? fb_height : clip_max.y);
      if (hi.x <= lo.x || hi.y <= lo.y) continue;
      const SDL_Rect clip{static_cast<int>(lo.x), static_cast<int>(lo.y), static_cast<int>(hi.x - lo.x),
                          static_cast<int>(hi.y - lo.y)};
      SDL_RenderSetClipRect(s->renderer, &clip);
      const ImDrawVert* v = vertices + cmd.VtxOffset;
      // Position, texture coordinate and colour lie interleaved in each vertex, so three pointers
      // start at their fields and all step by the size of a whole vertex.
      const float* xy = reinterpret_cast<const float*>(reinterpret_cast<const char*>(v) + offsetof(ImDrawVert, pos));
      const float* uv = reinterpret_cast<const float*>(reinterpret_cast<const char*>(v) + offsetof(ImDrawVert, uv));
      const SDL_Color* colour =
          reinterpret_cast<const SDL_Color*>(reinterpret_cast<const char*>(v) + offsetof(ImDrawVert, col));
      // Indices count from VtxOffset, so the vertex count is what remains after it: 70000 vertices
      // with an offset of 65536 leave 4464.
      SDL_RenderGeometryRaw(s->renderer, static_cast<SDL_Texture*>(cmd.GetTexID()), xy, sizeof(ImDrawVert), colour,
                            sizeof(ImDrawVert), uv, sizeof(ImDrawVert), list->VtxBuffer.Size - static_cast<int>(cmd.VtxOffset),
                            indices + cmd.IdxOffset, static_cast<int>(cmd.ElemCount), sizeof(ImDrawIdx));
    }
  }
  SDL_RenderSetViewport(s->renderer, &old_viewport);
  SDL_RenderSetClipRect(s->renderer, old_clip_on ? &old_clip : nullptr);
}

}  // namespace window::internal
