#include "ui/widgets/node_windows.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <imgui.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <map>
#include <mutex>
#include <ranges>
#include <string_view>

#include "ui/widgets/internal/screenshot_png.h"
#include "ui/widgets/ui_state.h"
#include "core/log.h"

namespace widgets {

namespace {

struct Registered {
  ImGuiContext* ui = nullptr;
  NodeWindowEntry entry;
  std::shared_ptr<NodeTable> table;
};

std::mutex registry_mutex;
std::map<std::uint64_t, Registered>& registry() {
  static std::map<std::uint64_t, Registered> windows;
  return windows;
}
std::atomic<std::uint64_t> next_key{1};

std::optional<NodeWindowEntry> entry_of(std::uint64_t key) {
  std::lock_guard lock(registry_mutex);
  const auto at = registry().find(key);
  if (at == registry().end()) return std::nullopt;
  return at->second.entry;
}

bool push_key_event(std::uint32_t type, std::uint32_t window, SDL_Scancode code, SDL_Keymod mods) {
  SDL_Event e{};
  e.type = type;
  e.key.windowID = window;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  e.key.keysym.mod = std::uint16_t(mods);
  return SDL_PushEvent(&e) == 1;
}

}  // namespace

NodeWindow::NodeWindow(ImGuiContext* ui, SDL_Window* window, window::WindowKind kind)
    : table_(std::make_shared<NodeTable>()) {
  Registered r{ui, {}, table_};
  r.entry.key = key_ = next_key++;
  r.entry.kind = kind;
  // A table drawn without a window of its own has nothing that could take the keyboard from it.
  r.entry.active = window == nullptr;
  if (window) {
    r.entry.sdl_id = SDL_GetWindowID(window);
    r.entry.title = SDL_GetWindowTitle(window);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
      r.entry.x11_window = info.info.x11.window;
  }
  std::lock_guard lock(registry_mutex);
  registry().emplace(key_, std::move(r));
}

NodeWindow::~NodeWindow() {
  std::lock_guard lock(registry_mutex);
  registry().erase(key_);
}

void NodeWindow::frame_begin() { table_->begin_frame(); }

void NodeWindow::frame_end() {
  table_->end_frame();
  const bool focus_mark = take_focus_mark();
  std::lock_guard lock(registry_mutex);
  Registered& r = registry().at(key_);
  r.entry.focus_mark = focus_mark;
  if (SDL_Window* w = SDL_GetWindowFromID(r.entry.sdl_id)) {
    r.entry.title = SDL_GetWindowTitle(w);
    SDL_GetWindowPosition(w, &r.entry.x, &r.entry.y);
    SDL_GetWindowSizeInPixels(w, &r.entry.width, &r.entry.height);
    r.entry.active = (SDL_GetWindowFlags(w) & SDL_WINDOW_INPUT_FOCUS) != 0;
  }
  r.entry.frames = table_->frames();
}

NodeTable* current_nodes() {
  ImGuiContext* ui = ImGui::GetCurrentContext();
  if (!ui) return nullptr;
  std::lock_guard lock(registry_mutex);
  for (auto& [key, r] : registry())
    if (r.ui == ui) return r.table.get();
  return nullptr;
}

std::vector<NodeWindowEntry> node_windows() {
  std::lock_guard lock(registry_mutex);
  std::vector<NodeWindowEntry> out;
  for (const auto& [key, r] : registry()) out.push_back(r.entry);
  return out;
}

std::shared_ptr<NodeTable> node_table(std::uint64_t key) {
  std::lock_guard lock(registry_mutex);
  const auto at = registry().find(key);
  return at == registry().end() ? nullptr : at->second.table;
}

bool type_text(std::uint64_t key, const std::string& text) {
  const auto entry = entry_of(key);
  if (!entry) return false;
  // A text event holds at most 31 bytes; longer text goes in pieces cut between characters.
  std::string_view rest = text;
  while (!rest.empty()) {
    std::size_t n = std::min<std::size_t>(rest.size(), SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
    while (n < rest.size() && n > 0 && (static_cast<unsigned char>(rest[n]) & 0xC0) == 0x80) --n;
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = entry->sdl_id;
    rest.copy(e.text.text, n);
    if (SDL_PushEvent(&e) != 1) return false;
    rest.remove_prefix(n);
  }
  return true;
}

bool send_key(std::uint64_t key, const std::string& chord) {
  const auto entry = entry_of(key);
  if (!entry) return false;
  struct Modifier {
    std::string_view name;
    SDL_Scancode code;
    SDL_Keymod mod;
  };
  static constexpr Modifier kModifiers[] = {{"Ctrl", SDL_SCANCODE_LCTRL, KMOD_LCTRL},
                                            {"Shift", SDL_SCANCODE_LSHIFT, KMOD_LSHIFT},
                                            {"Alt", SDL_SCANCODE_LALT, KMOD_LALT}};
  std::vector<const Modifier*> held;
  std::string_view rest = chord;
  for (std::size_t plus; (plus = rest.find('+')) != std::string_view::npos && plus + 1 < rest.size();) {
    const std::string_view part = rest.substr(0, plus);
    const auto m = std::ranges::find(kModifiers, part, &Modifier::name);
    if (m == std::end(kModifiers)) return false;
    held.push_back(m);
    rest.remove_prefix(plus + 1);
  }
  const SDL_Scancode code = SDL_GetScancodeFromName(std::string(rest).c_str());
  if (code == SDL_SCANCODE_UNKNOWN) return false;
  // The toolkit reads the modifiers from SDL's keyboard state when it takes a key event, not from
  // the event: the chord's modifiers stand there while the keys are down. Test input only.
  const SDL_Keymod before = SDL_GetModState();
  int mods = 0;
  for (const Modifier* m : held) {
    mods |= m->mod;
    push_key_event(SDL_KEYDOWN, entry->sdl_id, m->code, SDL_Keymod(mods));
  }
  SDL_SetModState(SDL_Keymod(before | mods));
  bool ok = push_key_event(SDL_KEYDOWN, entry->sdl_id, code, SDL_Keymod(mods));
  // The toolkit sees which keys are down when a frame starts: a press and release within one frame
  // would be no press at all. The release waits for a frame drawn with the key down.
  const auto table = node_table(key);
  const auto drawn = [&] {
    if (!table) return;
    const std::uint64_t seen = table->frames();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // A key that closes its window ends the wait with the window.
    while (table->frames() < seen + 2 && std::chrono::steady_clock::now() < deadline && entry_of(key))
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  };
  drawn();
  SDL_SetModState(before);
  ok = push_key_event(SDL_KEYUP, entry->sdl_id, code, SDL_Keymod(mods)) && ok;
  for (const Modifier* m : std::views::reverse(held)) {
    mods &= ~m->mod;
    ok = push_key_event(SDL_KEYUP, entry->sdl_id, m->code, SDL_Keymod(mods)) && ok;
  }
  return ok;
}

bool save_screenshot(std::uint64_t key, const std::filesystem::path& png) {
  // Why no picture was taken goes to the log, for the test that asked.
  const auto failed = [&](std::string_view why) {
    logging::get("zarodownload::ui").warn("test driver: no screenshot of window {}: {}", key, why);
    return false;
  };
  const auto entry = entry_of(key);
  if (!entry || !entry->x11_window) return failed("no such window");
  // A connection of our own: Xlib calls on the window's connection belong to the UI thread.
  Display* display = XOpenDisplay(nullptr);
  if (!display) return failed("the X display could not be opened");
  std::string_view why;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, entry->x11_window, &attributes)) {
    why = "the window is gone";
  } else if (attributes.map_state != IsViewable) {
    why = "the window is not on the screen";
  } else if (XImage* image = XGetImage(display, entry->x11_window, 0, 0, unsigned(attributes.width),
                                       unsigned(attributes.height), AllPlanes, ZPixmap)) {
    if (image->bits_per_pixel != 32) {
      why = "the screen's pixels are not 32 bits";
    } else if (!internal::write_screenshot_png(png, reinterpret_cast<const std::uint8_t*>(image->data), image->width,
                                               image->height, image->bytes_per_line)) {
      why = "the picture could not be written";
    }
    XDestroyImage(image);
  } else {
    why = "the X server gave no picture of it";
  }
  XCloseDisplay(display);
  return why.empty() || failed(why);
}

}  // namespace widgets
