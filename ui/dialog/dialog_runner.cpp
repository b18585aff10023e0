#include "ui/dialog/dialog_runner.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "core/debug_quoted.h"
#include "core/log.h"
#include "ui/controls/context_menus.h"
#include "ui/dialog/dialog_frame.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/focus.h"
#include "ui/widgets/frame_input.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/popup_frame.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/keep_on_monitor.h"
#include "ui/window/whole_surface.h"
#include "ui/window/window_kind.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"

namespace dialog {
namespace {


// One open dialog: what its opener asked for last, and what the window has to give back.
struct Slot {
  DialogRequest request;
  AnyBody body;
  std::any closed;
  std::any outcome;  // given, waiting for the opener's next call
  bool close_asked = false;
  std::uint64_t window = 0;
  // The opener's window and the frame of it in which the dialog was last asked for.
  ImGuiContext* caller = nullptr;
  int caller_frame = 0;
  window::SizeF size;  // points, caption strip included
  float zoom = 1;
  // The window was on the screen once; since when (the toolkit's clock) it has been neither shown
  // nor minimised.
  bool shown = false;
  std::optional<double> hidden_since;
  std::uint64_t opening = 0;            // counts the dialogs' openings: the last of a cascade has the highest
  std::optional<window::SizeF> placed;  // the outer top-left corner it was opened at, points
  bool stacked = false;                 // stacked above the dialogs of `opens_over`
  std::optional<double> stacking_since;  // the toolkit's clock at the first request
};

std::map<std::string, std::shared_ptr<Slot>, std::less<>>& slots() {
  static std::map<std::string, std::shared_ptr<Slot>, std::less<>> open;
  return open;
}

void forget(const std::shared_ptr<Slot>& slot) {
  auto& all = slots();
  if (auto it = all.find(slot->request.id); it != all.end() && it->second == slot) all.erase(it);
}

int pixels(float points, float zoom) { return static_cast<int>(std::lround(points * zoom)); }

// The parent's centre in points, when the parent is open.
std::optional<window::SizeF> parent_centre(std::uint64_t parent, float zoom) {
  const auto r = window::outer_rect(parent);
  if (!r) return std::nullopt;
  return window::SizeF{(r->x + r->width / 2.0f) / zoom, (r->y + r->height / 2.0f) / zoom};
}

struct Placement {
  window::SizeF size;  // points
  std::optional<window::SizeF> position;
};

Placement place(const DialogRequest& request, float zoom) {
  const float caption = request.app_caption ? kCaptionHeight : 0;
  const auto centre = parent_centre(request.parent, zoom);
  const window::SizeF at = centre.value_or(window::SizeF{0, 0});
  Placement p;
  p.size = fit_size({request.width, request.height + caption}, window::monitor_work_size(at.width, at.height));
  if (centre) p.position = centred_position(*centre, p.size, window::monitor_work_rect(at.width, at.height), zoom);
  return p;
}

// Where the last window of a cascade still open stands (outer top-left corner, points): where the
// window manager has it, else, before it is made (windows asked for in the same frame), where it
// was asked to open. None for no cascade or none of it open.
std::optional<window::SizeF> cascade_end(const std::string& cascade, float zoom) {
  if (cascade.empty()) return std::nullopt;
  const Slot* last = nullptr;
  for (const auto& [id, slot] : slots())
    if (slot->request.cascade == cascade && window::window_open(slot->window) && (!last || slot->opening > last->opening))
      last = slot.get();
  if (last == nullptr) return std::nullopt;
  if (const auto outer = window::outer_rect(last->window))
    return window::SizeF{static_cast<float>(outer->x) / zoom, static_cast<float>(outer->y) / zoom};
  return last->placed;
}

// A window opened by itself without the keyboard goes where the window manager puts such windows
// (under the window that has the keyboard, or just over the main window): over the dialogs it
// must not stay hidden behind (a download's end over the progress windows) it is stacked above them.
void stack_over_dialogs(Slot& s) {
  if (s.stacked || s.request.opens_over.empty()) return;
  std::vector<std::uint64_t> others;
  for (const auto& [id, slot] : slots())
    if (slot.get() != &s && id.starts_with(s.request.opens_over)) others.push_back(slot->window);
  // Asked again until it stands there (the window manager may settle a window it has just mapped
  // after the first request), for a few seconds: then the person's own arrangement stands.
  const double now = ImGui::GetTime();
  if (!s.stacking_since) s.stacking_since = now;
  s.stacked = window::stack_above(s.window, others) || now - *s.stacking_since >= 5.0;
  if (!s.stacked) window::repaint_after(std::chrono::milliseconds(50));
}

// The dialogs whose window is shown again when something else hid it (another program unmapped
// it): the ones that hold a download that is not in the list yet.
bool revealed_when_hidden(std::string_view id) { return id == "file-info" || id == "duplicate"; }

// A window that stayed off the screen, not minimised, for 1.5 s is shown again, without the
// focus; while it is off the screen the check comes back every half second.
void reveal_hidden_window(Slot& s) {
  SDL_Window* const w = window::window_by_id(s.window);
  const Uint32 flags = w ? SDL_GetWindowFlags(w) : 0;
  if ((flags & SDL_WINDOW_SHOWN) != 0) s.shown = true;
  if (!w || !s.shown || (flags & SDL_WINDOW_SHOWN) != 0 || !window::hidden_not_minimised(w)) {
    s.hidden_since.reset();
    return;
  }
  const double now = ImGui::GetTime();
  if (!s.hidden_since) {
    s.hidden_since = now;
  } else if (now - *s.hidden_since >= 1.5) {
    logging::get("zarodownload::dialogs").warn("window {} was hidden: shown again", debug_text::quoted(s.request.title));
    window::command_window(s.window, window::WindowCommand::show_inactive);
    s.hidden_since.reset();
  }
  window::repaint_after(std::chrono::milliseconds(500));
}

// The dialog's window: runs the frame with the opener's latest body, and keeps what it gave.
class DialogWindow : public window::AppFrame {
 public:
  explicit DialogWindow(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
  // The window is gone (closed, or the program's windows ended with a restart of the renderer):
  // its dialog is forgotten, so that no later window with the same window id is taken for it.
  // A window destroyed from outside has left its closed outcome for the opener's next call.
  ~DialogWindow() override {
    if (!slot_->outcome.has_value()) forget(slot_);
  }

  // Closed for good by another program: the opener gets the closed outcome, and does not open the
  // dialog anew.
  void window_gone() override {
    if (!slot_->outcome.has_value()) slot_->outcome = slot_->closed;
    window::repaint_after(std::chrono::milliseconds(0));
  }

  bool close_requested() override {
    // The body is drawn once more, then the closed outcome goes to the opener, who lets the window go.
    slot_->close_asked = true;
    window::repaint_after(std::chrono::milliseconds(0));
    return false;
  }
  void logic_step() override {}
  void ui_update() override {
    Slot& s = *slot_;
    // An opener that drew a frame without asking for the dialog has let it go.
    const bool caller_gone = !window::window_of(s.caller) || s.caller->FrameCount != s.caller_frame;
    if (caller_gone) {
      window::close_window(s.window);
      forget(slot_);
      return;
    }
    // Alt or a walk with the keyboard in any dialog turns the access-key underlines on.
    if (widgets::cue_keys(widgets::current_input())) widgets::set_keyboard_cues();
    // With a drop-down list of the dialog open, its keys go to the list, not to the body.
    widgets::hold_keys_for_popup(widgets::ui_state(), widgets::current_input(), widgets::pass_number());
    const ImGuiIO& io = ImGui::GetIO();
    window::begin_whole_surface("##dialog", ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse,
                                window::SurfaceStyle::begin_only);
    (void)widgets::update_keyboard_in_use(ImGui::GetCurrentWindow()->RootWindow->ID);
    std::optional<window::CaptionButton> pressed;
    std::any got =
        dialog_frame(s.request, io.DisplaySize.x, io.DisplaySize.y, window::zoom_factor(), s.body, &pressed);
    widgets::keep_some_focus(ImGui::GetCurrentContext());
    window::end_whole_surface(window::SurfaceStyle::begin_only);
    // The caption's Close is the window manager's close; Minimize minimises.
    if (pressed == window::CaptionButton::close) s.close_asked = true;
    if (pressed == window::CaptionButton::minimise) window::command_window(s.window, window::WindowCommand::minimise);
    if (s.close_asked) got = s.closed;
    if (revealed_when_hidden(s.request.id)) reveal_hidden_window(s);
    stack_over_dialogs(s);
    if (got.has_value() && !s.outcome.has_value()) {
      s.outcome = std::move(got);
      // The opener's window takes it in its next frame.
      window::repaint_after(std::chrono::milliseconds(0));
    }
  }

 private:
  std::shared_ptr<Slot> slot_;
};

}  // namespace

window::SizeF fit_size(window::SizeF wanted, std::optional<window::SizeF> work) {
  if (!work) return wanted;
  const float w_limit = std::max(work->width, window::kFitMinimum);
  const float h_limit = std::max(work->height, window::kFitMinimum);
  float w = wanted.width, h = wanted.height;
  if (wanted.height > h_limit) w += window::kScrollBarAllowance;
  if (wanted.width > w_limit) h += window::kScrollBarAllowance;
  return {std::min(w, w_limit), std::min(h, h_limit)};
}

window::SizeF kept_inside(window::SizeF top_left, window::SizeF size, std::optional<window::RectF> work, float zoom) {
  if (!work) return top_left;
  const auto limit = [](float v, float lo, float hi) {
    if (!std::isnan(hi)) v = std::min(v, hi);
    if (!std::isnan(lo)) v = std::max(v, lo);
    return v;
  };
  return {std::round(limit(top_left.width, work->left, work->right - (size.width + window::kFrameAllowanceX / zoom))),
          std::round(limit(top_left.height, work->top, work->bottom - (size.height + window::kFrameAllowanceY / zoom)))};
}

window::SizeF cascaded_position(window::SizeF last, window::SizeF size, std::optional<window::RectF> work, float zoom) {
  float x = last.width + kCascadeStep, y = last.height + kCascadeStep;
  if (work) {
    if (x + size.width + window::kFrameAllowanceX / zoom > work->right) x = work->left;
    if (y + size.height + window::kFrameAllowanceY / zoom > work->bottom) y = work->top;
  }
  return kept_inside({x, y}, size, work, zoom);
}

window::SizeF centred_position(window::SizeF centre, window::SizeF size, std::optional<window::RectF> work, float zoom) {
  const float x = std::round(centre.width - (size.width + kCentreAllowance.width) / 2);
  const float y = std::round(centre.height - (size.height + kCentreAllowance.height) / 2);
  return kept_inside({x, y}, size, work, zoom);
}

std::any run_dialog(const DialogRequest& request, AnyBody body, std::any closed) {
  auto& all = slots();
  std::shared_ptr<Slot> slot;
  if (auto it = all.find(request.id); it != all.end()) slot = it->second;
  if (slot && slot->outcome.has_value()) {
    std::any out = std::move(slot->outcome);
    window::close_window(slot->window);
    forget(slot);
    return out;
  }
  // Closed another way (the program's end of its windows, a close_window by id): opened anew.
  if (slot && !window::window_open(slot->window)) {
    forget(slot);
    slot.reset();
  }
  const float zoom = window::zoom_factor();
  const Placement placed = place(request, zoom);
  if (!slot) {
    static std::uint64_t openings = 0;
    slot = std::make_shared<Slot>();
    slot->request = request;
    slot->size = placed.size;
    slot->zoom = zoom;
    slot->opening = ++openings;
    slot->placed = placed.position;
    if (const auto last = cascade_end(request.cascade, zoom)) {
      const window::SizeF middle{last->width + placed.size.width / 2, last->height + placed.size.height / 2};
      slot->placed = cascaded_position(*last, placed.size, window::monitor_work_rect(middle.width, middle.height), zoom);
    }
    window::WindowOptions o;
    o.kind = request.modal ? window::WindowKind::modal_dialog : window::WindowKind::dialog;
    o.parent = request.parent;
    o.app_id = std::string(window::kMainAppId);
    o.title = request.title;
    o.inner_size = {pixels(placed.size.width, zoom), pixels(placed.size.height, zoom)};
    // A dialog keeps the size its body is laid out for: the window manager offers no resizing or
    // maximising, and Minimise only where the dialog asks for it.
    o.resizable = false;
    o.minimise_button = request.minimise;
    o.takes_focus = request.takes_focus;
    o.under_focused = request.under_focused;
    // No minimum of its own: SDL would hold a later size (a new zoom) to it.
    o.min_inner_size = {1, 1};
    if (slot->placed) o.position = window::Point{pixels(slot->placed->width, zoom), pixels(slot->placed->height, zoom)};
    slot->window = window::open_window(o, std::make_unique<DialogWindow>(slot));
    if (slot->window == 0) return {};
    all[request.id] = slot;
  } else {
    if (request.title != slot->request.title) window::set_window_title(slot->window, request.title);
    // A new zoom: the window takes its new size, centred on its parent again (a window of a
    // cascade keeps its place in it). A body that grew or shrank keeps the window where it is (the
    // control just clicked stays under the pointer), moved only as far as keeps it on its monitor.
    const bool resized = std::hypot(placed.size.width - slot->size.width, placed.size.height - slot->size.height) > 0.5f;
    const bool rezoomed = zoom != slot->zoom;
    if (resized || rezoomed) {
      slot->size = placed.size;
      slot->zoom = zoom;
      if (SDL_Window* w = window::window_by_id(slot->window)) {
        SDL_SetWindowSize(w, pixels(placed.size.width, zoom), pixels(placed.size.height, zoom));
        if (rezoomed && placed.position && request.cascade.empty()) {
          SDL_SetWindowPosition(w, pixels(placed.position->width, zoom), pixels(placed.position->height, zoom));
        } else if (const auto outer = window::outer_rect(slot->window)) {
          const window::SizeF now{static_cast<float>(outer->x) / zoom, static_cast<float>(outer->y) / zoom};
          const window::SizeF to = kept_inside(
              now, placed.size,
              window::monitor_work_rect(now.width + placed.size.width / 2, now.height + placed.size.height / 2), zoom);
          const int dx = pixels(to.width, zoom) - outer->x, dy = pixels(to.height, zoom) - outer->y;
          if (dx != 0 || dy != 0) {
            int x = 0, y = 0;
            SDL_GetWindowPosition(w, &x, &y);
            SDL_SetWindowPosition(w, x + dx, y + dy);
          }
        }
      }
    }
    slot->request = request;
  }
  slot->body = std::move(body);
  slot->closed = std::move(closed);
  slot->caller = ImGui::GetCurrentContext();
  slot->caller_frame = ImGui::GetFrameCount();
  return {};
}

std::vector<std::string> open_dialog_ids() {
  std::vector<std::string> ids;
  for (const auto& [id, slot] : slots()) ids.push_back(id);
  return ids;
}

void close_dialog(std::string_view id) {
  auto& all = slots();
  const auto it = all.find(id);
  if (it == all.end()) return;
  const std::shared_ptr<Slot> slot = it->second;
  window::close_window(slot->window);
  forget(slot);
}

std::uint64_t dialog_window(std::string_view id) {
  const auto& all = slots();
  const auto it = all.find(id);
  return it == all.end() ? 0 : it->second->window;
}

bool bring_dialog_forward(std::string_view id) {
  const std::uint64_t window = dialog_window(id);
  if (window == 0 || window::window_by_id(window) == nullptr) return false;
  window::command_window(window, window::WindowCommand::raise);
  if (!winui::offscreen_test_mode()) window::command_window(window, window::WindowCommand::focus);
  return true;
}

}  // namespace dialog
