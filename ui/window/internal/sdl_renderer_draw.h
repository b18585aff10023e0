#pragma once
// Drawing the toolkit's draw lists through an SDL_Renderer (accelerated or software). The packaged
// toolkit ships no back end for it, so this is ours. Per toolkit context; UI thread.
struct SDL_Renderer;
struct ImDrawData;

namespace window::internal {

bool sdl_renderer_draw_init(SDL_Renderer* renderer);
void sdl_renderer_draw_shutdown();
// Makes the font texture when it is missing (after init or after the fonts changed).
bool sdl_renderer_draw_new_frame();
void sdl_renderer_draw_render(ImDrawData* data);
// Drops the font texture; the next frame makes it again (after a device reset or a font change).
void sdl_renderer_draw_invalidate();

}  // namespace window::internal
