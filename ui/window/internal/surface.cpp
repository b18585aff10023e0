#include "ui/window/internal/surface.h"

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdlib>
#include <map>

#include "core/log.h"
#include "i18n/placeholders.h"
#include "ui/access/access_bridge.h"
#include "ui/fonts/font_install.h"
#include "ui/paint/image_loader.h"
#include "ui/renderer/first_frame_watch.h"
#include "ui/renderer/frame_clock.h"
#include "ui/text/glyph_atlas.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/toolkit_styles.h"
#include "ui/widgets/driver_socket.h"
#include "ui/widgets/focus.h"
#include "ui/window/caption_bar.h"
#include "ui/window/clipboard_reader.h"
#include "ui/window/frame_regions.h"
#include "ui/window/internal/app_icon.h"
#include "ui/window/internal/keep_drivers_mapped.h"
#include "ui/window/internal/loop_state.h"
#include "ui/window/internal/minimise_refusal.h"
#include "ui/window/internal/pointer_capture.h"
#include "ui/window/internal/sdl_input.h"
#include "ui/window/internal/sdl_renderer_draw.h"
#include "ui/window/internal/show_without_focus.h"
#include "ui/window/internal/x_error_filter.h"
#include "ui/window/window_styling.h"
#include "ui/window/zoom.h"

namespace window::internal {
namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER
constexpr unsigned kGlVersion = 0x1F02;   // GL_VERSION
constexpr unsigned kGlColorBufferBit = 0x00004000;

using GetString = const unsigned char* (*)(unsigned);
using GenTextures = void (*)(int, unsigned*);
using DeleteTextures = void (*)(int, const unsigned*);
using BindTexture = void (*)(unsigned, unsigned);
using TexParameteri = void (*)(unsigned, unsigned, int);
using TexImage2D = void (*)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*);
using PixelStorei = void (*)(unsigned, int);
using TexSubImage2D = void (*)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*);
constexpr unsigned kGlTexture2d = 0x0DE1, kGlTextureMinFilter = 0x2801, kGlTextureMagFilter = 0x2800,
                   kGlLinear = 0x2601, kGlRgba = 0x1908, kGlUnsignedByte = 0x1401, kGlUnpackRowLength = 0x0CF2,
                   kGlTextureWrapS = 0x2802, kGlTextureWrapT = 0x2803, kGlClampToEdge = 0x812F;

std::string gl_text(unsigned name) {
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!get) return {};
  const unsigned char* text = get(name);
  return text ? reinterpret_cast<const char*>(text) : std::string();
}

}  // namespace

std::string sdl_error(std::string_view what) { return fmt::format("{}: {}", what, SDL_GetError()); }

std::expected<void, StartError> Surface::open(const WindowOptions& o, renderer::RendererCode code, const ShellSwitches& sw, SDL_Window* parent) {
  gl_ = code == renderer::kOpenGl;
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
  // A window of a fixed size tells the window manager so (minimum = maximum size), which then
  // offers neither resizing nor maximising; SDL keeps the two in step with each new size.
  if (main_ || o.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (o.maximised) flags |= SDL_WINDOW_MAXIMIZED;
  // Another window's type and parent are set before the window manager first sees it mapped.
  if (!o.visible || !main_) flags |= SDL_WINDOW_HIDDEN;
  if (!main_ && o.kind == WindowKind::popup) flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR;
  if (!main_ && o.kind == WindowKind::tool) flags |= SDL_WINDOW_UTILITY;
  if (!main_ && o.always_on_top) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  if (!main_ && o.borderless) flags |= SDL_WINDOW_BORDERLESS;
  kind_ = main_ ? WindowKind::main : o.kind;
  flags |= styling_window_flags(kind_);
  // In the off-screen test mode no window of the program takes the focus or shows on the taskbar.
  const char* offscreen_env = std::getenv("VORQ_OFFSCREEN");
  const bool offscreen = offscreen_env && std::string_view(offscreen_env) == "1";
  if (!o.taskbar_button || offscreen) flags |= SDL_WINDOW_SKIP_TASKBAR;
  SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, o.takes_focus && !offscreen ? "0" : "1");
  if (gl_) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (sw.test_no_opengl) {
      // A framebuffer no driver offers, so that this attempt fails as a broken driver would.
      SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 64);
      SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, 64);
    }
    flags |= SDL_WINDOW_OPENGL;
  }
  const int x = o.position ? o.position->x : static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
  const int y = o.position ? o.position->y : static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
  window_ = SDL_CreateWindow(intl::without_isolates(o.title).c_str(), x, y, o.inner_size.width, o.inner_size.height, flags);
  if (!window_) return std::unexpected(StartError{!gl_, sdl_error("the window could not be made")});
  SDL_SetWindowMinimumSize(window_, o.min_inner_size.width, o.min_inner_size.height);
  internal::set_app_icon(window_);
  style_window(window_, kind_);
  // A dialog that offers Minimise is minimised by itself: the window manager iconifies a transient
  // window's whole tree from its top parent (openbox), the main window with it. So it is a dialog
  // of the program's window group, not transient for its parent: it still stays above the
  // program's windows and has its own taskbar entry. The other dialogs of the main window are
  // dialogs of the group as well: openbox stacks the group's dialogs above the main window's own
  // transients whenever the main window comes up, so a question opened from the main window went
  // under an open progress window and a click on it reached that window. Among the group's
  // dialogs the one raised last is on top; a dialog of another dialog stays transient for it.
  const bool dialog = o.kind == WindowKind::dialog || o.kind == WindowKind::modal_dialog;
  const bool group_dialog = dialog && ((o.kind == WindowKind::dialog && o.minimise_button) || o.parent == kMainWindowId);
  if (!main_) set_window_kind(window_, o.kind, group_dialog ? nullptr : parent);
  if (!main_ && (o.kind == WindowKind::dialog || o.kind == WindowKind::modal_dialog)) {
    set_window_actions(window_, WindowActions{.resize = o.resizable, .minimise = o.minimise_button});
  }
  // A dialog the program opens by itself leaves the keyboard where it is (the window manager
  // shows it as one that wants attention). Menus and lists are windows the window manager
  // never focuses: show_without_focus below sees to them.
  if (!main_ && !o.takes_focus && (o.kind == WindowKind::dialog || o.kind == WindowKind::modal_dialog)) {
    set_shown_without_focus(window_);
    focus_held_ = true;
  }
  auto made = gl_ ? open_gl() : open_sdl_renderer(code, sw.adapters);
  if (made) internal::keep_drivers_mapped();
  if (made && !main_ && o.visible) {
    if (o.takes_focus) {
      SDL_ShowWindow(window_);
    } else {
      std::vector<SDL_Window*> ours;
      for (const auto& [context, w] : drawing_thread().windows) ours.push_back(w);
      focus_taken_from_ = internal::show_without_focus(window_, parent, ours);
      if (o.under_focused && (o.kind == WindowKind::dialog || o.kind == WindowKind::modal_dialog))
        internal::stack_under_focused(window_, parent, ours);
    }
  }
  return made;
}

void Surface::close() {
  // The window's own GL context is current while its textures are deleted, so that no other
  // window's are. A window that is gone can't hold it any more: the OpenGL driver's state breaks
  // (a later frame of another window crashed in it). The context is freed on a hidden stand-in
  // then, and so it is when the window went as it closed (the bind to it failed).
  SDL_Window* stand_in = nullptr;
  bool on_window = false;
  if (gl_context_ && !gone_) {
    on_window = make_current();
    if (!on_window) gone_ = !internal::x_window_exists(window_);
  }
  if (gl_context_ && !on_window) {
    stand_in = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (stand_in) SDL_GL_MakeCurrent(stand_in, gl_context_);
  }
  if (ui_) {
    ImGui::SetCurrentContext(ui_);
    // The glyph atlas drops its textures through the window being drawn: this one.
    Surface* const drawing = drawing_thread().surface;
    drawing_thread().surface = this;
    text::forget_window_glyphs(ui_);
    forget_caption_icons(ui_, true);
    drawing_thread().surface = drawing;
    if (gl_) {
      ImGui_ImplOpenGL3_Shutdown();
    } else {
      internal::sdl_renderer_draw_shutdown();
    }
    ImGui_ImplSDL2_Shutdown();
    theme::forget_toolkit_styles(ui_);
    theme::forget_visuals(ui_);
    paint::forget_image_loader(ui_);
    drawing_thread().windows.erase(ui_);
    nodes_.reset();
    ImGui::DestroyContext(ui_);
    ui_ = nullptr;
  }
  if (renderer_) SDL_DestroyRenderer(renderer_), renderer_ = nullptr;
  if (gl_context_) {
    if (stand_in) SDL_GL_MakeCurrent(stand_in, gl_context_);
    SDL_GL_DeleteContext(gl_context_), gl_context_ = nullptr;
  }
  if (stand_in) SDL_DestroyWindow(stand_in);
  if (window_) {
    if (gone_) internal::let_sdl_destroy_gone_window(window_);
    // The focus it kept goes back to the window it came from while that is open; the focus of
    // a dialog closing goes to the dialog that had it before, which comes to the front: the
    // window manager gave it to the main window, and the dialog left open behind it took no
    // keys. Else to the main window.
    if ((focus_taken_from_ || heir_) && !gone_) {
      SDL_Window* const back = focus_taken_from_ ? SDL_GetWindowFromID(*focus_taken_from_) : nullptr;
      const std::array<SDL_Window*, 3> heirs{back, heir_, window_by_id(kMainWindowId)};
      SDL_Window* const took = internal::hand_focus_back(window_, heirs);
      if (took != nullptr && took == heir_ && took != back) SDL_RaiseWindow(took);
    }
    forget_window_actions(window_);
    forget_window_styling(window_), SDL_DestroyWindow(window_), window_ = nullptr;
  }
}

bool Surface::make_current() {
  if (!gl_) return true;
  // Bound again even when it still is (one window open): after a buffer swap the driver reads the
  // window's size again as it binds, or else at the frame's first drawing, where no one sees it fail.
  if (SDL_GL_GetCurrentContext() == gl_context_) SDL_GL_MakeCurrent(window_, nullptr);
  if (SDL_GL_MakeCurrent(window_, gl_context_) == 0) return true;
  logging::get("zarodownload::window").warn("{}", sdl_error("a window's OpenGL context could not be made current"));
  // The driver keeps this context current, bound to the window, while SDL keeps the pair before
  // it as current: none is, for both (SDL passes on a release with a window given whatever it
  // took as current).
  SDL_GL_MakeCurrent(window_, nullptr);
  return false;
}

void Surface::begin_frame() {
  drawing_thread().surface = this;
  ++pass_;
  widgets::set_current_input(&input_);
  widgets::set_current_window_state(&state_, pass_);
  deliver_paste(input_);
  ImGui::SetCurrentContext(ui_);
  // Between frames: a font set asked for during a frame is built now, before any context
  // draws from the atlas again.
  fonts::apply_pending_fonts();
  const std::uint64_t generation = fonts::atlas_generation();
  if (font_generation_ != generation) drawn_.forget();
  if (gl_) {
    if (font_texture_ && font_generation_ != generation) ImGui_ImplOpenGL3_DestroyFontsTexture();
    // The first call makes the back end's objects, the font texture among them.
    ImGui_ImplOpenGL3_NewFrame();
    if (!font_texture_ || font_generation_ != generation) {
      if (font_texture_) ImGui_ImplOpenGL3_CreateFontsTexture();
      font_texture_ = ImGui::GetIO().Fonts->TexID;
    }
  } else {
    if (font_generation_ != generation) internal::sdl_renderer_draw_invalidate();
    internal::sdl_renderer_draw_new_frame();
    font_texture_ = ImGui::GetIO().Fonts->TexID;
  }
  font_generation_ = generation;
  // A zoom key pressed in any window restyles every window at its next frame.
  theme::follow_zoom(ui_);
  // The atlas is shared; its texture in this window is this window's own.
  ImGui::GetIO().Fonts->SetTexID(font_texture_);
  ImGui_ImplSDL2_NewFrame();
  // The back end reads the pointer from SDL's global position, which on X11 is a cache that raw
  // motion events refresh; while the window holds the pointer (a button held for a drag) none
  // may come and the position stays where the press was; and SDL's state is where the pointer
  // is after every event already fetched from the X server, queued or not. The position comes
  // instead from this window's own events as far as the frame has taken them, so that a press is
  // seen where it happened even when the pointer moved on before the frame began.
  ImGuiIO& io = ImGui::GetIO();
  if (ImGui::IsMousePosValid() && SDL_GetMouseFocus() == window_ && pointer_.seen) {
    io.MousePos = ImVec2(pointer_.x, pointer_.y);
  }
  // A button let go without its release here: the pointer is taken as away for this frame, so
  // that the release presses nothing under it.
  if (pointer_away_) {
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    pointer_away_ = false;
  }
  // The buttons as this frame's events left them, not as the device is now: events still queued
  // belong to later frames.
  buttons_.before_new_frame(ImGui::GetIO());
  ImGui::NewFrame();
  widgets::tab_on_from_focus(ui_);
  buttons_.after_new_frame(ImGui::GetIO());
  nodes_->frame_begin();
  // The zoom keys work in every window, and before any control of the frame sees them.
  snap_zoom_keys(input_);
}

bool Surface::end_frame(bool show) {
  widgets::keep_focus_given(ui_);
  nodes_->frame_end();
  // A caption bar not drawn this frame leaves no regions behind; a theme that changed its
  // caption choice restyles the window.
  frame_regions_frame_end(window_);
  style_window(window_, kind_);
  text::upload_window_glyphs(ui_);
  ImGui::Render();
  const ImVec4 clear = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  int w = 0, h = 0;
  if (gl_) {
    SDL_GL_GetDrawableSize(window_, &w, &h);
  } else if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) {
    drawn_.forget();
  }
  // The window keeps showing the last frame drawn.
  if (!show || drawn_.same(*ImGui::GetDrawData(), clear, w, h)) return false;
  if (gl_) {
    viewport_(0, 0, w, h);
    clear_colour_(clear.x, clear.y, clear.z, 1.0f);
    clear_(kGlColorBufferBit);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(window_);
  } else {
    const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
    SDL_RenderSetScale(renderer_, scale.x, scale.y);
    SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(clear.x * 255), static_cast<Uint8>(clear.y * 255),
                           static_cast<Uint8>(clear.z * 255), 255);
    SDL_RenderClear(renderer_);
    internal::sdl_renderer_draw_render(ImGui::GetDrawData());
    SDL_RenderPresent(renderer_);
  }
  return true;
}

bool Surface::takes_now(const SDL_Event& e) const {
  if (e.type == SDL_KEYDOWN && !e.key.repeat && button_changed_) return false;
  if ((e.type == SDL_KEYDOWN && !e.key.repeat) || e.type == SDL_KEYUP) {
    return std::find(keys_changed_.begin(), keys_changed_.end(), e.key.keysym.scancode) == keys_changed_.end();
  }
  return (e.type != SDL_MOUSEBUTTONDOWN && e.type != SDL_MOUSEBUTTONUP) || buttons_.takes(e.button);
}

void Surface::press_coming(const SDL_Event& e) {
  if (e.type == SDL_MOUSEBUTTONDOWN && buttons_.press_coming(e.button)) lost_release();
}

void Surface::released_elsewhere(int button) {
  if (buttons_.let_go(button)) lost_release();
}

void Surface::process_event(const SDL_Event& e) {
  drawn_.forget();
  if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
    focused_at_ = ++loop_state().focus_serial;
    loop_state().focus_last_gained = true;
  }
  if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
    loop_state().focus_lost_at = e.window.timestamp;
    loop_state().focus_last_gained = false;
  }
  if (e.type == SDL_MOUSEBUTTONDOWN || (e.type == SDL_KEYDOWN && !e.key.repeat)) used_at_ = loop_state().focus_serial;
  // A click on a window shown without the focus: the person picked it.
  if (focus_held_ && e.type == SDL_MOUSEBUTTONDOWN) {
    release_focus_hold();
    SDL_SetWindowInputFocus(window_);
  }
  ImGui::SetCurrentContext(ui_);
  ImGui_ImplSDL2_ProcessEvent(&e);
  if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
    // The toolkit's backend reads the modifiers as the keyboard is now, which is ahead of this
    // event when events wait behind a paced button press (a Shift+click whose Shift was already
    // let go would reach the toolkit as a plain click): the event's own modifiers hold.
    ImGuiIO& io = ImGui::GetIO();
    const Uint16 mod = e.key.keysym.mod;
    io.KeyShift = (mod & KMOD_SHIFT) != 0;
    io.KeyCtrl = (mod & KMOD_CTRL) != 0;
    io.KeyAlt = (mod & KMOD_ALT) != 0;
    io.KeySuper = (mod & KMOD_GUI) != 0;
  }
  internal::add_event(input_, e);
  if ((e.type == SDL_KEYDOWN && !e.key.repeat) || e.type == SDL_KEYUP) keys_changed_.push_back(e.key.keysym.scancode);
  if ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) && e.button.button == SDL_BUTTON_LEFT) {
    clicked_ = true;
    if (e.type == SDL_MOUSEBUTTONDOWN) press_ = TakenPress{.control = 0, .time = e.button.timestamp, .clicks = e.button.clicks};
  }
  if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
    button_changed_ = true;
    buttons_.taken(e.button);
    input_.pointer_down = buttons_.any_held();
  }
  follow_pointer(e);
}

void Surface::frame_done() {
  // Shown for a moment, the window manager has decided on its focus without it (it may hand
  // the focus on at any time after the mapping): from now on it may take it.
  if (focus_held_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0) {
    const auto now = std::chrono::steady_clock::now();
    if (!focus_free_at_) {
      focus_free_at_ = now + kFocusHeldFor;
      repaint_after(kFocusHeldFor);
    } else if (now >= *focus_free_at_) {
      release_focus_hold();
    }
  }
  // The control a press landed on is the one it made active in the frame.
  if (press_ && ui_) press_->control = ui_->ActiveId;
  frame_press_ = std::exchange(press_, std::nullopt);
  clicked_in_last_frame_ = std::exchange(clicked_, false);
  input_.next_frame();
  buttons_.next_frame();
  keys_changed_.clear();
  button_changed_ = false;
  widgets::set_current_input(nullptr);
  widgets::set_current_window_state(nullptr, 0);
}

void Surface::device_reset() {
  drawn_.forget();
  if (gl_) return;
  ImGui::SetCurrentContext(ui_);
  internal::sdl_renderer_draw_invalidate();
  font_texture_ = nullptr;
  text::window_glyphs_lost(ui_);
  forget_caption_icons(ui_, false);
}

void* Surface::create_texture(int width, int height, const unsigned char* rgba) {
  drawn_.forget();
  if (!gl_) {
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!t) return nullptr;
    SDL_UpdateTexture(t, nullptr, rgba, 4 * width);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
  }
  const auto gen = reinterpret_cast<GenTextures>(SDL_GL_GetProcAddress("glGenTextures"));
  const auto bind = reinterpret_cast<BindTexture>(SDL_GL_GetProcAddress("glBindTexture"));
  const auto param = reinterpret_cast<TexParameteri>(SDL_GL_GetProcAddress("glTexParameteri"));
  const auto image = reinterpret_cast<TexImage2D>(SDL_GL_GetProcAddress("glTexImage2D"));
  const auto store = reinterpret_cast<PixelStorei>(SDL_GL_GetProcAddress("glPixelStorei"));
  if (!gen || !bind || !param || !image || !store) return nullptr;
  unsigned id = 0;
  gen(1, &id);
  bind(kGlTexture2d, id);
  param(kGlTexture2d, kGlTextureMinFilter, kGlLinear);
  param(kGlTexture2d, kGlTextureMagFilter, kGlLinear);
  param(kGlTexture2d, kGlTextureWrapS, kGlClampToEdge);
  param(kGlTexture2d, kGlTextureWrapT, kGlClampToEdge);
  store(kGlUnpackRowLength, 0);
  image(kGlTexture2d, 0, static_cast<int>(kGlRgba), width, height, 0, kGlRgba, kGlUnsignedByte, rgba);
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(id));
}

void Surface::update_texture(void* texture, int x, int y, int width, int height, const unsigned char* rgba) {
  drawn_.forget();
  if (!texture || width <= 0 || height <= 0) return;
  if (!gl_) {
    const SDL_Rect rect{x, y, width, height};
    SDL_UpdateTexture(static_cast<SDL_Texture*>(texture), &rect, rgba, 4 * width);
    return;
  }
  const auto bind = reinterpret_cast<BindTexture>(SDL_GL_GetProcAddress("glBindTexture"));
  const auto sub = reinterpret_cast<TexSubImage2D>(SDL_GL_GetProcAddress("glTexSubImage2D"));
  const auto store = reinterpret_cast<PixelStorei>(SDL_GL_GetProcAddress("glPixelStorei"));
  if (!bind || !sub || !store) return;
  bind(kGlTexture2d, static_cast<unsigned>(reinterpret_cast<std::intptr_t>(texture)));
  store(kGlUnpackRowLength, 0);
  sub(kGlTexture2d, 0, x, y, width, height, kGlRgba, kGlUnsignedByte, rgba);
}

void Surface::destroy_texture(void* texture) {
  drawn_.forget();
  if (!texture) return;
  if (!gl_) {
    SDL_DestroyTexture(static_cast<SDL_Texture*>(texture));
    return;
  }
  if (const auto del = reinterpret_cast<DeleteTextures>(SDL_GL_GetProcAddress("glDeleteTextures"))) {
    const auto id = static_cast<unsigned>(reinterpret_cast<std::intptr_t>(texture));
    del(1, &id);
  }
}

std::expected<void, StartError> Surface::open_gl() {
  gl_context_ = SDL_GL_CreateContext(window_);
  if (!gl_context_) return std::unexpected(StartError{false, sdl_error("the OpenGL context could not be made")});
  SDL_GL_MakeCurrent(window_, gl_context_);
  SDL_GL_SetSwapInterval(main_ ? 1 : 0);
  clear_colour_ = reinterpret_cast<ClearColor>(SDL_GL_GetProcAddress("glClearColor"));
  clear_ = reinterpret_cast<Clear>(SDL_GL_GetProcAddress("glClear"));
  viewport_ = reinterpret_cast<Viewport>(SDL_GL_GetProcAddress("glViewport"));
  if (!clear_colour_ || !clear_ || !viewport_) {
    return std::unexpected(StartError{false, "the OpenGL functions could not be found"});
  }
  description_ = fmt::format("OpenGL on {} ({})", gl_text(kGlRenderer), gl_text(kGlVersion));
  make_context();
  ImGui_ImplSDL2_InitForOpenGL(window_, gl_context_);
  read_clipboard_off_thread();
  if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
    return std::unexpected(StartError{false, "the OpenGL drawing could not be set up"});
  }
  return {};
}

std::expected<void, StartError> Surface::open_sdl_renderer(renderer::RendererCode code, renderer::AdapterTestSwitches sw) {
  // Each driver is opened once to learn what it draws on; a window holds one renderer at a time,
  // so the last one opened is kept when it is the one chosen. The walk stops at the first driver
  // the code takes without looking further (starting a driver on a CPU rasteriser is slow).
  std::vector<renderer::Adapter> adapters;
  std::vector<int> indices;
  const auto settled = [&]() -> std::optional<std::size_t> {
    const renderer::Adapter& last = adapters.back();
    const bool hardware = last.can_present && (last.software ? sw.software_card : !sw.no_hardware);
    const bool software = last.can_present && last.software;
    if ((code == renderer::kAccelerated || code == renderer::kAnyAdapter) && hardware) return adapters.size() - 1;
    if (code == renderer::kSoftware && software) return adapters.size() - 1;
    return std::nullopt;
  };
  std::optional<std::size_t> kept;
  for (int i = 0; i < SDL_GetNumRenderDrivers() && !kept; ++i) {
    SDL_RendererInfo info{};
    if (SDL_GetRenderDriverInfo(i, &info) != 0) continue;
    renderer::Adapter a;
    a.driver_name = info.name;
    a.name = info.name;
    a.software = a.driver_name == "software";
    SDL_Renderer* probe = SDL_CreateRenderer(window_, i, a.software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED);
    if (!probe) {
      a.can_present = false;
    } else if (a.driver_name.starts_with("opengl")) {
      if (std::string gl = gl_text(kGlRenderer); !gl.empty()) {
        a.name = gl;
        a.driver_info = gl_text(kGlVersion);
        a.software = renderer::is_software_rasteriser(gl);
      }
    }
    adapters.push_back(std::move(a));
    indices.push_back(i);
    kept = settled();
    if (kept) {
      renderer_ = probe;
    } else if (probe) {
      SDL_DestroyRenderer(probe);
    }
  }
  std::size_t chosen = 0;
  if (kept) {
    chosen = *kept;
  } else {
    auto pick = renderer::choose_adapter(code, adapters, sw);
    if (!pick) return std::unexpected(StartError{true, pick.error()});
    chosen = *pick;
    const renderer::Adapter& a = adapters[chosen];
    renderer_ = SDL_CreateRenderer(window_, indices[chosen],
                                   a.driver_name == "software" ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED);
  }
  if (!renderer_) return std::unexpected(StartError{true, sdl_error("the SDL renderer could not be made")});
  description_ = renderer::describe_adapter(adapters[chosen]);
  make_context();
  ImGui_ImplSDL2_InitForSDLRenderer(window_);
  read_clipboard_off_thread();
  internal::sdl_renderer_draw_init(renderer_);
  return {};
}

void Surface::read_clipboard_off_thread() {
  ImGui::GetIO().GetClipboardTextFn = [](void*) { return last_clipboard_text(); };
}

void Surface::make_context() {
  ui_ = ImGui::CreateContext(fonts::shared_atlas());
  drawing_thread().windows[ui_] = window_;
  nodes_ = std::make_unique<widgets::NodeWindow>(ui_, window_, kind_);
  ImGui::SetCurrentContext(ui_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // what the window keeps between frames is never saved
  io.LogFilename = nullptr;
  // Styled before its first frame, so that no window ever shows the toolkit's own look.
  theme::apply_theme(ui_);
}

void Surface::release_focus_hold() {
  let_window_take_focus(window_);
  focus_held_ = false;
}

void Surface::lost_release() {
  pointer_away_ = true;
  input_.pointer_down = buttons_.any_held();
  drawn_.forget();
}

void Surface::follow_pointer(const SDL_Event& e) {
  if (e.type == SDL_MOUSEMOTION && e.motion.which != SDL_TOUCH_MOUSEID) {
    pointer_ = {true, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
  } else if ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) && e.button.which != SDL_TOUCH_MOUSEID) {
    pointer_ = {true, static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
  }
}

}  // namespace window::internal
