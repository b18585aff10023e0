/*
 * Runs once per frame to route X11 drops to the App and to keep the floating drop target in step
 * with its setting. Each frame first makes sure of the receiver, then hands over the main window's
 * drops, then opens or closes the target, and only then serves it. The target's window body shares
 * a FaceLink with this code: the face leaves events, a chosen command and its resting time there,
 * and this code leaves the hover state and menu requests. Places are kept in points and become
 * pixels through the zoom factor.
 */
#include "windows/droptarget/window_drops.h"
#include "app/slots/window_slots.h"

#include <X11/Xlib.h>
#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "app/drop/take_dropped_items.h"
#include "texts/ui_language.h"
#include "platform/xdnd_target.h"
#include "ui/window/keep_on_monitor.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"
#include "windows/droptarget/drop_target_face.h"
#include "windows/droptarget/drop_target_tooltip.h"
#include "windows/droptarget/x11_handles.h"

namespace droptarget {
namespace {

using window::kMainWindowId;

bool offscreen_test_mode() {
  const char* v = std::getenv("VORQ_OFFSCREEN");
  return v != nullptr && std::string_view(v) == "1";
}

// The drop target while the setting is on.
struct Target {
  // Shared with the window's body, which is given the same pointer when the window opens.
  std::shared_ptr<FaceLink> link = std::make_shared<FaceLink>();
  unsigned long xid = 0;  // once its window exists and takes drops
  bool test_drop_done = false;
  // The zoom that the link's position is expressed in; follow_zoom compares it with the current
  // one.
  float zoom = 1.0f;
  DropTargetTooltip tooltip;
};

// The pointer rests this long on the drop target before its tooltip shows.
constexpr std::chrono::milliseconds kTooltipDelay{500};

}  // namespace

struct WindowDrops::Impl {
  std::unique_ptr<platform::DropReceiver> receiver;
  // Set once the main window has X11 handles, so a failed open is not repeated every frame.
  // Without a receiver the target still shows, but no drops are read.
  bool receiver_tried = false;
  unsigned long main_xid = 0;
  std::optional<Target> target;

  void follow(app::App& app, app::ChosenAction& chosen) {
    open_receiver();
    take_main_window_drops(app);
    follow_setting(app);
    if (target) run_target(app, chosen);
  }

  void open_receiver() {
    if (receiver || receiver_tried) return;
    const auto main = x11_handles(kMainWindowId);
    // The main window may have no handles yet; receiver_tried stays false, so a later frame tries
    // again.
    if (!main) return;
    receiver_tried = true;
    receiver = platform::DropReceiver::open(DisplayString(main->display), [] { window::wake_ui(); });
    if (receiver) {
      main_xid = main->window;
      receiver->watch(main_xid);
    }
  }

  void take_main_window_drops(app::App& app) {
    if (!receiver) return;
    for (const auto& drop : receiver->take_drops(main_xid)) app::take_dropped_items(app, drop);
  }

  // Brings the target in line with the setting: closes it when off, leaves an open one alone, and
  // otherwise works out a place and opens a window there.
  void follow_setting(app::App& app) {
    if (!app.settings.drop_target) {
      close_target();
      return;
    }
    // Closed by other means (the window manager): made anew.
    if (target && !window::window_open(target->link->window)) close_target();
    if (target) return;
    const float zoom = window::zoom_factor();
    std::optional<OuterRect> main_rect;
    // The shell gives pixels, while places are in points: at zoom 2 an outer x of 200 becomes 100.
    // If there is no rectangle, first_position falls back to its fixed place.
    if (const auto outer = window::outer_rect(kMainWindowId)) {
      main_rect = OuterRect{static_cast<float>(outer->x) / zoom, static_cast<float>(outer->y) / zoom,
                            static_cast<float>(outer->x + outer->width) / zoom,
                            static_cast<float>(outer->y + outer->height) / zoom};
    }
    target.emplace();
    target->zoom = zoom;
    PointF place = first_position(app.settings.drop_target_pos, main_rect);
    // The centre of the window decides which monitor it belongs to. The corrected place goes only
    // to the link; the stored setting stays as it was.
    if (const auto work = window::monitor_work_rect(place.x + kSide / 2, place.y + kSide / 2))
      place = kept_on_monitor(place, OuterRect{work->left, work->top, work->right, work->bottom});
    target->link->position = place;
    window::WindowOptions o;
    o.kind = window::WindowKind::tool;
    o.app_id = "zarodownload";
    o.title = std::string(kTitle);
    const int side = static_cast<int>(std::lround(kSide * zoom));
    o.inner_size = {side, side};
    o.min_inner_size = {1, 1};
    o.position = window::Point{static_cast<int>(std::lround(target->link->position.x * zoom)),
                               static_cast<int>(std::lround(target->link->position.y * zoom))};
    o.taskbar_button = false;
    o.always_on_top = true;
    o.borderless = true;
    target->link->window = window::open_window(o, make_face_body(target->link));
    // A failed open leaves no target behind, so the next frame starts over.
    if (target->link->window == 0) target.reset();
  }

  void close_target() {
    if (!target) return;
    // The receiver must stop watching before the window goes, while the xid still names it. An xid
    // of 0 means it was never watched.
    if (receiver && target->xid != 0) receiver->unwatch(target->xid);
    window::close_window(target->link->window);
    target.reset();
  }

  void run_target(app::App& app, app::ChosenAction& chosen) {
    Target& t = *target;
    FaceLink& link = *t.link;
    // The X11 window may not be available in the frame that opened it, so this is asked again each
    // frame until the xid is known.
    if (receiver && t.xid == 0) {
      if (const auto handles = x11_handles(link.window)) {
        t.xid = handles->window;
        receiver->watch(t.xid);
      }
    }
    // Comes before the events, so that the position and the stored place are already in the
    // current zoom when a move is applied.
    follow_zoom(app, t);
    DropTargetEvents events;
    if (receiver && t.xid != 0) {
      const bool hover = receiver->hovering(t.xid);
      // Repaints only on a change; asking on every frame would keep the window drawing without
      // end.
      if (hover != link.hover) {
        link.hover = hover;
        window::repaint_after(std::chrono::milliseconds(0));
      }
      for (auto& drop : receiver->take_drops(t.xid)) {
        // Splits a drop into one event per item, unlike the main window, which passes the whole
        // list on at once.
        for (auto& item : drop) events.emplace_back(Dropped{std::move(item)});
      }
      // The off-screen test mode's drop, once the window takes drops: it arrives in a later frame.
      if (!t.test_drop_done && offscreen_test_mode()) {
        if (const char* text = std::getenv("VORQ_TEST_DROP")) {
          t.test_drop_done = true;
          receiver->test_drop(t.xid, text);
        }
      }
    }
    for (auto& e : link.events) events.push_back(std::move(e));
    // The events were moved from above and must go, or the next frame would apply them again.
    link.events.clear();
    for (const DropTargetEvent& e : events) apply(app, e);
    if (link.chosen) {
      chosen.choose(app::Action{.kind = static_cast<app::ActionKind>(*link.chosen)});
      link.chosen.reset();
    }
    bool resting = false;
    if (link.resting_since) {
      const auto rested = std::chrono::steady_clock::now() - *link.resting_since;
      resting = rested >= kTooltipDelay;
      // Nothing else may cause a frame while the pointer rests, so one is requested for the time
      // left: after 480 ms, in 20 ms. Rounding up avoids waking just before the delay is over.
      if (!resting) window::repaint_after(std::chrono::ceil<std::chrono::milliseconds>(kTooltipDelay - rested));
    }
    // Called with false as well, so the tooltip learns when the rest has ended.
    t.tooltip.follow(resting, link.position);
  }

  // The window keeps its place and size on the screen when the zoom changes.
  void follow_zoom(app::App& app, Target& t) {
    const float zoom = window::zoom_factor();
    if (zoom == t.zoom) return;
    t.link->position = rezoomed(t.link->position, t.zoom, zoom);
    // Converted separately from the link's position, because the shown place may have been pulled
    // back onto a monitor and differ from the stored one.
    if (app.settings.drop_target_pos) {
      const PointF saved = rezoomed({static_cast<float>(app.settings.drop_target_pos->x),
                                     static_cast<float>(app.settings.drop_target_pos->y)},
                                    t.zoom, zoom);
      app.settings.drop_target_pos = stored_position(saved);
      app.dirty = true;
    }
    // Updated only after both conversions, which need the old zoom.
    t.zoom = zoom;
    if (SDL_Window* w = window::window_by_id(t.link->window)) {
      const int side = static_cast<int>(std::lround(kSide * zoom));
      SDL_SetWindowSize(w, side, side);
    }
  }

  void apply(app::App& app, const DropTargetEvent& e) {
    if (const auto* d = std::get_if<Dropped>(&e)) {
      app::take_dropped_items(app, {d->item});
    } else if (std::holds_alternative<OpenMain>(e)) {
      app.slots->main_window_raise = true;
    } else if (std::holds_alternative<ContextMenu>(e)) {
      // The window runs its menu itself: a menu's owner must hold the focus, and the drop target
      // takes it for its menu while the main window may be hidden.
    } else if (const auto* moved = std::get_if<Moved>(&e)) {
      const settings::DropTargetPosition stored = stored_position(moved->to);
      // Compares the rounded places, so a move that ends on the same whole point does not mark the
      // settings as changed.
      if (app.settings.drop_target_pos != stored) {
        app.settings.drop_target_pos = stored;
        app.dirty = true;
      }
    }
  }

};

WindowDrops::WindowDrops() : impl_(std::make_unique<Impl>()) {}
WindowDrops::~WindowDrops() {
  // The receiver is still alive here, since Impl's members are destroyed after this body, so the
  // target can be unwatched properly.
  if (impl_->target) impl_->close_target();
}

void WindowDrops::follow(app::App& app, app::ChosenAction& chosen) { impl_->follow(app, chosen); }

void WindowDrops::open_menu() {
  if (!impl_->target) return;
  constexpr float kMenuOffset = 28;
  // Only leaves a request in the link; the repaint gives the face a frame in which to act on it.
  impl_->target->link->open_menu_at = PointF{kMenuOffset, kMenuOffset};
  window::repaint_after(std::chrono::milliseconds(0));
}

}  // namespace droptarget
