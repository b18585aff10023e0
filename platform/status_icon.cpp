/*
 * Puts an icon with a tooltip and a menu on the session bus and answers the desktop's calls about
 * it. create() fills an Impl, attaches two vtables, claims a bus name and registers it with the
 * watcher, then starts a thread that runs Impl::run and is from then on the one user of the bus
 * connection. The setters store new data under the mutex, raise a flag and write to an eventfd.
 * The thread wakes and turns the flags into signals, and the desktop reads the new values through
 * the property and layout callbacks. Handlers run on that thread with the mutex released.
 */
#include "platform/status_icon.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <ctime>
#include <mutex>
#include <thread>
#include <utility>
#include <variant>

#include "core/log.h"

namespace platform {
namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

logging::Logger icon_logger() { return logging::get("zarodownload::platform"); }

using PropertyValue = std::variant<std::string, bool, int>;
using Properties = std::vector<std::pair<const char*, PropertyValue>>;

// dbusmenu reads "_" as the access-key mark; a doubled one shows as itself.
std::string menu_label(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '_') out += '_';
  }
  return out;
}

// The properties GetLayout, GetGroupProperties and GetProperty all answer from, so the three can't
// disagree. A property left out takes its dbusmenu default.
Properties entry_properties(const StatusMenuEntry& e) {
  using Kind = StatusMenuEntry::Kind;
  Properties p;
  if (e.kind == Kind::separator) {
    // An explicit std::string, so that the variant can't take the literal as a bool.
    p.emplace_back("type", std::string("separator"));
    return p;
  }
  p.emplace_back("label", menu_label(e.label));
  p.emplace_back("enabled", e.enabled);
  if (e.kind == Kind::check) {
    p.emplace_back("toggle-type", std::string("checkmark"));
    p.emplace_back("toggle-state", e.checked ? 1 : 0);
  }
  if (e.kind == Kind::submenu) p.emplace_back("children-display", std::string("submenu"));
  return p;
}

// The D-Bus type follows the alternative held: text "s", bool "b", int "i", each wrapped in a
// variant. sd-bus takes a "b" as an int, hence the cast.
int append_value(sd_bus_message* m, const PropertyValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return sd_bus_message_append(m, "v", "s", s->c_str());
  if (const auto* b = std::get_if<bool>(&v)) return sd_bus_message_append(m, "v", "b", static_cast<int>(*b));
  return sd_bus_message_append(m, "v", "i", std::get<int>(v));
}

// Writes a{sv}. Once a step fails, r stays negative and the remaining steps are skipped, so the
// first error is what the caller gets; the other builders here work the same way.
int append_properties(sd_bus_message* m, const StatusMenuEntry& e) {
  int r = sd_bus_message_open_container(m, 'a', "{sv}");
  for (const auto& [key, value] : entry_properties(e)) {
    if (r >= 0) r = sd_bus_message_open_container(m, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append(m, "s", key);
    if (r >= 0) r = append_value(m, value);
    if (r >= 0) r = sd_bus_message_close_container(m);
  }
  if (r >= 0) r = sd_bus_message_close_container(m);
  return r;
}

// One entry with its children down to `depth` levels (-1: all), as (ia{sv}av).
int append_layout(sd_bus_message* m, const StatusMenuEntry& e, int depth) {
  int r = sd_bus_message_open_container(m, 'r', "ia{sv}av");
  if (r >= 0) r = sd_bus_message_append(m, "i", e.id);
  if (r >= 0) r = append_properties(m, e);
  if (r >= 0) r = sd_bus_message_open_container(m, 'a', "v");
  // At depth 0 the child array is still written, but empty, because the signature requires it.
  // GetLayout(0, 1) gives the root with its direct children, and each of those with an empty
  // array.
  if (depth != 0) {
    for (const auto& child : e.children) {
      if (r >= 0) r = sd_bus_message_open_container(m, 'v', "(ia{sv}av)");
      // -1 is passed on unchanged so that it keeps meaning no limit; other depths count down to 0.
      if (r >= 0) r = append_layout(m, child, depth < 0 ? -1 : depth - 1);
      if (r >= 0) r = sd_bus_message_close_container(m);
    }
  }
  if (r >= 0) r = sd_bus_message_close_container(m);
  if (r >= 0) r = sd_bus_message_close_container(m);
  return r;
}

// Depth first, the entry itself before its children; id 0 finds the root. The pointer points into
// the menu tree, which set_menu replaces, so it may be used only while the mutex is held.
const StatusMenuEntry* find_entry(const StatusMenuEntry& e, int id) {
  if (e.id == id) return &e;
  for (const auto& child : e.children) {
    if (const auto* found = find_entry(child, id)) return found;
  }
  return nullptr;
}

// The notification area's pixels: ARGB, 32 bits a pixel in network byte order.
std::vector<std::uint8_t> argb_pixels(const StatusIconImage& image) {
  std::vector<std::uint8_t> out(image.rgba.size());
  // Alpha moves from last to first: the bytes 10 20 30 FF become FF 10 20 30. Working byte by byte
  // gives network order on any processor.
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    out[i] = image.rgba[i + 3];
    out[i + 1] = image.rgba[i];
    out[i + 2] = image.rgba[i + 1];
    out[i + 3] = image.rgba[i + 2];
  }
  return out;
}

}  // namespace

struct StatusIcon::Impl {
  sd_bus* bus = nullptr;
  sd_bus_slot* item_slot = nullptr;
  sd_bus_slot* menu_slot = nullptr;
  sd_bus_slot* owner_slot = nullptr;
  sd_bus_slot* host_slot = nullptr;
  std::string name;
  // An eventfd that gets the bus thread out of poll().
  int wake_fd = -1;
  std::thread thread;
  std::atomic<bool> stop = false;
  // This and `host` are written while handling the bus and read by visible() on the caller's
  // thread without the mutex, so they are atomic.
  std::atomic<bool> registered = false;
  std::atomic<bool> host = false;
  // Set before the thread starts and not changed afterwards, so the bus thread reads them without
  // the mutex.
  StatusIconHandlers handlers;

  std::mutex mutex;  // what follows: the UI thread writes, the bus thread reads
  std::string title;
  std::string tooltip;
  int side = 0;
  std::vector<std::uint8_t> argb;
  // The menu itself, id 0; the caller's entries are its children. Being a submenu, it is refused
  // by menu_event, so a click on id 0 goes nowhere.
  StatusMenuEntry root{StatusMenuEntry::Kind::submenu, 0};
  bool right_to_left = false;
  // Goes up by one with each set_menu and is sent with both the layout and LayoutUpdated, so a
  // client can tell which layout it holds.
  std::uint32_t revision = 1;
  bool tooltip_changed = false;
  bool layout_changed = false;

  // Also cleans up an Impl that create() gave up on halfway, where the thread, the slots or the
  // bus may not exist. It must not run on the bus thread, thus not from a handler, since a thread
  // can't join itself.
  ~Impl() {
    if (thread.joinable()) {
      // Set before the wake: the other way round the thread could wake, still read false and go
      // back to sleep, and join() would wait forever. The bus and its slots are released only
      // after the join, when nothing else uses them.
      stop = true;
      wake();
      thread.join();
    }
    sd_bus_slot_unref(host_slot);
    sd_bus_slot_unref(owner_slot);
    sd_bus_slot_unref(menu_slot);
    sd_bus_slot_unref(item_slot);
    if (bus != nullptr) sd_bus_flush_close_unref(bus);
    if (wake_fd >= 0) ::close(wake_fd);
  }

  // The count stays in the eventfd until it is read, so a wake sent while the thread is busy makes
  // its next poll() return at once. Several wakes add up to one.
  void wake() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_fd, &one, sizeof one);
  }

  // Asks the watcher whether a panel is showing items. A failed call counts as no.
  void ask_host() {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int answer = 0;
    const int r = sd_bus_get_property_trivial(bus, kWatcherName, kWatcherPath, kWatcherName,
                                              "IsStatusNotifierHostRegistered", &error, 'b', &answer);
    sd_bus_error_free(&error);
    host = r >= 0 && answer != 0;
  }

  // Runs in create() before the thread exists, later on the bus thread when a watcher appears. A
  // failure is only logged: the icon stays on the bus and waits for the next watcher.
  void register_item() {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const int r = sd_bus_call_method(bus, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                                     &error, &reply, "s", name.c_str());
    if (r < 0) icon_logger().info("tray: no notification area watcher: {}", error.message != nullptr ? error.message : "");
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    registered = r >= 0;
    if (registered) ask_host();
  }

  void emit_changes() {
    bool tip = false, layout = false;
    std::uint32_t rev = 0;
    {
      std::lock_guard lock(mutex);
      // Swapping with false takes the flag and clears it in one step. Three set_menu calls before
      // a wake give one LayoutUpdated with the newest revision.
      std::swap(tip, tooltip_changed);
      std::swap(layout, layout_changed);
      rev = revision;
    }
    // Sent after the mutex is released, so the setters never wait for the bus.
    if (tip) sd_bus_emit_signal(bus, kItemPath, kItemInterface, "NewToolTip", "");
    // Parent 0 says that the whole menu changed, as set_menu replaces all of it.
    if (layout) sd_bus_emit_signal(bus, kMenuPath, kMenuInterface, "LayoutUpdated", "ui", rev, 0);
  }

  // Handles what has arrived, sends what has changed, then sleeps until the bus, a wake or a bus
  // timeout calls. Registered callbacks run inside sd_bus_process, so a slow handler holds up
  // every other answer.
  void run() {
    while (!stop) {
      int r = 0;
      // Repeated until nothing is left: messages already read into sd-bus's own queue no longer
      // make the socket readable, and poll() would sleep over them.
      while ((r = sd_bus_process(bus, nullptr)) > 0) {
      }
      if (r < 0) {
        icon_logger().warn("tray: the session bus went away: {}", std::strerror(-r));
        // The thread ends here for good; with this cleared visible() reports false from now on.
        registered = false;
        return;
      }
      emit_changes();
      sd_bus_flush(bus);
      std::uint64_t until = 0;
      int timeout = -1;
      // sd-bus gives an absolute CLOCK_MONOTONIC time in microseconds, UINT64_MAX for none;
      // without one, poll() waits with no limit.
      if (sd_bus_get_timeout(bus, &until) >= 0 && until != UINT64_MAX) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const std::uint64_t now_us = static_cast<std::uint64_t>(now.tv_sec) * 1000000u + now.tv_nsec / 1000;
        // Rounded up to whole milliseconds, so poll() doesn't return just before the deadline and
        // spin: 1500 µs ahead gives (1500 + 999) / 1000 = 2 ms. The cap of a minute keeps the
        // value within an int; the loop then works it out anew.
        timeout = until <= now_us ? 0 : static_cast<int>(std::min<std::uint64_t>((until - now_us + 999) / 1000, 60000));
      }
      pollfd fds[2] = {{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0}, {wake_fd, POLLIN, 0}};
      if (::poll(fds, 2, timeout) < 0 && errno != EINTR) return;
      if ((fds[1].revents & POLLIN) != 0) {
        // Reading sets the count back to 0; left unread, it would make every later poll() return
        // at once.
        std::uint64_t count = 0;
        [[maybe_unused]] auto n = ::read(wake_fd, &count, sizeof count);
      }
    }
  }
};

namespace {

using Impl = StatusIcon::Impl;

// The userdata of every callback is the Impl that create() registered; the vtable entries have
// offset 0, so the pointer arrives unchanged.
Impl& self(void* userdata) { return *static_cast<Impl*>(userdata); }

int get_text(sd_bus_message* reply, const char* text) { return sd_bus_message_append(reply, "s", text); }

// One getter for all the item's properties; what it appends must match the signature given in
// item_vtable. Fixed answers come first and need no lock.
int item_property(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void* userdata,
                  sd_bus_error*) {
  Impl& s = self(userdata);
  const std::string_view p = property;
  if (p == "Category") return get_text(reply, "ApplicationStatus");
  if (p == "Id") return get_text(reply, "zarodownload");
  if (p == "Status") return get_text(reply, "Active");
  if (p == "WindowId") return sd_bus_message_append(reply, "i", 0);
  if (p == "ItemIsMenu") return sd_bus_message_append(reply, "b", 0);
  if (p == "Menu") return sd_bus_message_append(reply, "o", kMenuPath);
  if (p == "IconName" || p == "OverlayIconName" || p == "AttentionIconName") return get_text(reply, "");
  std::lock_guard lock(s.mutex);
  if (p == "Title") return get_text(reply, s.title.c_str());
  if (p == "IconPixmap") {
    // An array of pictures with a single one in it: width, height and the ARGB bytes.
    int r = sd_bus_message_open_container(reply, 'a', "(iiay)");
    if (r >= 0) r = sd_bus_message_open_container(reply, 'r', "iiay");
    if (r >= 0) r = sd_bus_message_append(reply, "ii", s.side, s.side);
    if (r >= 0) r = sd_bus_message_append_array(reply, 'y', s.argb.data(), s.argb.size());
    if (r >= 0) r = sd_bus_message_close_container(reply);
    if (r >= 0) r = sd_bus_message_close_container(reply);
    return r;
  }
  // ToolTip: (icon name, pixmaps, title, text).
  const auto cut = s.tooltip.find('\n');
  // "Downloads\n2 running" gives the title "Downloads" and the text "2 running". Without a line
  // break the whole tooltip is the title and the text is empty. Any name not matched above ends up
  // here, so a property added to item_vtable needs its own branch.
  const std::string head = s.tooltip.substr(0, cut);
  const std::string rest = cut == std::string::npos ? std::string() : s.tooltip.substr(cut + 1);
  int r = sd_bus_message_open_container(reply, 'r', "sa(iiay)ss");
  if (r >= 0) r = sd_bus_message_append(reply, "s", "");
  if (r >= 0) r = sd_bus_message_open_container(reply, 'a', "(iiay)");
  if (r >= 0) r = sd_bus_message_close_container(reply);
  if (r >= 0) r = sd_bus_message_append(reply, "ss", head.c_str(), rest.c_str());
  if (r >= 0) r = sd_bus_message_close_container(reply);
  return r;
}

int on_activate(sd_bus_message* m, void* userdata, sd_bus_error*) {
  Impl& s = self(userdata);
  if (s.handlers.activate) s.handlers.activate();
  return sd_bus_reply_method_return(m, "");
}

// Answers with an empty reply, so the caller doesn't get an unknown-method error for clicks and
// scrolling that have no effect here.
int on_ignored(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, ""); }

int menu_property(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void* userdata,
                  sd_bus_error*) {
  Impl& s = self(userdata);
  const std::string_view p = property;
  if (p == "Version") return sd_bus_message_append(reply, "u", 3u);
  if (p == "Status") return get_text(reply, "normal");
  if (p == "IconThemePath") return sd_bus_message_append(reply, "as", 0);
  std::lock_guard lock(s.mutex);
  // Reached for TextDirection, the one name in menu_vtable not answered above.
  return get_text(reply, s.right_to_left ? "rtl" : "ltr");
}

// The list of wanted property names that follows the two numbers is not read; each entry comes
// with all its properties. The revision and the tree are written under one lock, so they belong
// together.
int on_get_layout(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  Impl& s = self(userdata);
  std::int32_t parent = 0, depth = -1;
  int r = sd_bus_message_read(m, "ii", &parent, &depth);
  if (r < 0) return r;
  sd_bus_message* reply = nullptr;
  r = sd_bus_message_new_method_return(m, &reply);
  if (r < 0) return r;
  {
    std::lock_guard lock(s.mutex);
    const StatusMenuEntry* entry = find_entry(s.root, parent);
    if (entry == nullptr) {
      sd_bus_message_unref(reply);
      // Sets the error and returns a negative code, from which sd-bus makes the error reply.
      return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "no such menu entry");
    }
    r = sd_bus_message_append(reply, "u", s.revision);
    if (r >= 0) r = append_layout(reply, *entry, depth);
  }
  if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return r;
}

// Reads to the end of the array; a message that doesn't start with one gives an empty list.
std::vector<std::int32_t> read_ids(sd_bus_message* m) {
  std::vector<std::int32_t> ids;
  if (sd_bus_message_enter_container(m, 'a', "i") < 0) return ids;
  std::int32_t id = 0;
  while (sd_bus_message_read(m, "i", &id) > 0) ids.push_back(id);
  sd_bus_message_exit_container(m);
  return ids;
}

int on_group_properties(sd_bus_message* m, void* userdata, sd_bus_error*) {
  Impl& s = self(userdata);
  const auto ids = read_ids(m);
  sd_bus_message* reply = nullptr;
  int r = sd_bus_message_new_method_return(m, &reply);
  if (r < 0) return r;
  r = sd_bus_message_open_container(reply, 'a', "(ia{sv})");
  {
    std::lock_guard lock(s.mutex);
    for (const auto id : ids) {
      const StatusMenuEntry* entry = find_entry(s.root, id);
      // Unknown ids are left out of the answer rather than failing it, as the client may ask about
      // a menu just replaced.
      if (entry == nullptr) continue;
      if (r >= 0) r = sd_bus_message_open_container(reply, 'r', "ia{sv}");
      if (r >= 0) r = sd_bus_message_append(reply, "i", id);
      if (r >= 0) r = append_properties(reply, *entry);
      if (r >= 0) r = sd_bus_message_close_container(reply);
    }
  }
  if (r >= 0) r = sd_bus_message_close_container(reply);
  if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return r;
}

int on_get_property(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  Impl& s = self(userdata);
  std::int32_t id = 0;
  const char* name = nullptr;
  int r = sd_bus_message_read(m, "is", &id, &name);
  if (r < 0) return r;
  // Holds a copy, so the reply can be built after the mutex is released.
  std::optional<PropertyValue> value;
  {
    std::lock_guard lock(s.mutex);
    if (const StatusMenuEntry* entry = find_entry(s.root, id)) {
      for (auto& [key, v] : entry_properties(*entry)) {
        if (std::string_view(key) == name) value = v;
      }
    }
  }
  if (!value) return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "no such property");
  sd_bus_message* reply = nullptr;
  r = sd_bus_message_new_method_return(m, &reply);
  if (r >= 0) r = append_value(reply, *value);
  if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return r;
}

// A click on an entry that exists and is enabled reaches the handler.
void menu_event(Impl& s, std::int32_t id, std::string_view event) {
  if (event != "clicked") return;
  {
    std::lock_guard lock(s.mutex);
    const StatusMenuEntry* entry = find_entry(s.root, id);
    // Checked against the current menu, because a client may still show an older one and click an
    // entry that has since gone or been disabled.
    if (entry == nullptr || !entry->enabled || entry->kind == StatusMenuEntry::Kind::separator ||
        entry->kind == StatusMenuEntry::Kind::submenu) {
      return;
    }
  }
  // Called after the lock's scope ends: a handler may call set_menu or set_tooltip, which lock the
  // same non-recursive mutex.
  if (s.handlers.menu_clicked) s.handlers.menu_clicked(id);
}

int on_event(sd_bus_message* m, void* userdata, sd_bus_error*) {
  std::int32_t id = 0;
  const char* event = nullptr;
  int r = sd_bus_message_read(m, "is", &id, &event);
  // The event's data and timestamp are stepped over unused.
  if (r >= 0) r = sd_bus_message_skip(m, "vu");
  if (r < 0) return r;
  menu_event(self(userdata), id, event);
  return sd_bus_reply_method_return(m, "");
}

int on_event_group(sd_bus_message* m, void* userdata, sd_bus_error*) {
  int r = sd_bus_message_enter_container(m, 'a', "(isvu)");
  if (r < 0) return r;
  while ((r = sd_bus_message_enter_container(m, 'r', "isvu")) > 0) {
    std::int32_t id = 0;
    const char* event = nullptr;
    if (sd_bus_message_read(m, "is", &id, &event) < 0 || sd_bus_message_skip(m, "vu") < 0) break;
    // Leaves this event's struct so that the next loop turn can enter the following one.
    sd_bus_message_exit_container(m);
    menu_event(self(userdata), id, event);
  }
  sd_bus_message_exit_container(m);
  return sd_bus_reply_method_return(m, "ai", 0);
}

// Always answers that no update is needed: menu changes are announced by LayoutUpdated as they
// happen.
int on_about_to_show(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, "b", 0); }

int on_about_to_show_group(sd_bus_message* m, void*, sd_bus_error*) {
  return sd_bus_reply_method_return(m, "aiai", 0, 0);
}

// NameOwnerChanged arrives for every name on the bus, so others are dropped here. An empty new
// owner means the watcher left, which hides the icon; any other means one has started and knows
// nothing of this item yet.
int on_watcher_owner(sd_bus_message* m, void* userdata, sd_bus_error*) {
  Impl& s = self(userdata);
  const char *name = nullptr, *old_owner = nullptr, *new_owner = nullptr;
  if (sd_bus_message_read(m, "sss", &name, &old_owner, &new_owner) < 0) return 0;
  if (name == nullptr || std::string_view(name) != kWatcherName) return 0;
  if (new_owner != nullptr && *new_owner != '\0') {
    s.register_item();
  } else {
    s.registered = false;
    s.host = false;
  }
  return 0;
}

// The match takes any signal of the watcher, so the state is asked for anew instead of being read
// from the signal.
int on_host_change(sd_bus_message*, void* userdata, sd_bus_error*) {
  self(userdata).ask_host();
  return 0;
}

// sd-bus refers to the table for as long as its slot lives, hence static storage. CONST marks
// values that stay the same while the item exists.
const sd_bus_vtable item_vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Category", "s", item_property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Id", "s", item_property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Title", "s", item_property, 0, 0),
    SD_BUS_PROPERTY("Status", "s", item_property, 0, 0),
    SD_BUS_PROPERTY("WindowId", "i", item_property, 0, 0),
    SD_BUS_PROPERTY("IconName", "s", item_property, 0, 0),
    SD_BUS_PROPERTY("IconPixmap", "a(iiay)", item_property, 0, 0),
    SD_BUS_PROPERTY("OverlayIconName", "s", item_property, 0, 0),
    SD_BUS_PROPERTY("AttentionIconName", "s", item_property, 0, 0),
    SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", item_property, 0, 0),
    SD_BUS_PROPERTY("ItemIsMenu", "b", item_property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Menu", "o", item_property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("Activate", "ii", "", on_activate, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SecondaryActivate", "ii", "", on_ignored, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("ContextMenu", "ii", "", on_ignored, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Scroll", "is", "", on_ignored, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("NewTitle", "", 0),
    SD_BUS_SIGNAL("NewIcon", "", 0),
    SD_BUS_SIGNAL("NewToolTip", "", 0),
    SD_BUS_SIGNAL("NewStatus", "s", 0),
    SD_BUS_VTABLE_END};

const sd_bus_vtable menu_vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Version", "u", menu_property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("TextDirection", "s", menu_property, 0, 0),
    SD_BUS_PROPERTY("Status", "s", menu_property, 0, 0),
    SD_BUS_PROPERTY("IconThemePath", "as", menu_property, 0, 0),
    SD_BUS_METHOD("GetLayout", "iias", "u(ia{sv}av)", on_get_layout, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetGroupProperties", "aias", "a(ia{sv})", on_group_properties, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetProperty", "is", "v", on_get_property, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Event", "isvu", "", on_event, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("EventGroup", "a(isvu)", "ai", on_event_group, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("AboutToShow", "i", "b", on_about_to_show, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("AboutToShowGroup", "ai", "aiai", on_about_to_show_group, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("LayoutUpdated", "ui", 0),
    SD_BUS_SIGNAL("ItemsPropertiesUpdated", "a(ia{sv})a(ias)", 0),
    SD_BUS_VTABLE_END};

// Numbers the icons of this process from 1, so that two of them never ask for the same bus name.
std::atomic<int> icons_made = 0;

}  // namespace

StatusIcon::StatusIcon(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete and unique_ptr can delete it.
StatusIcon::~StatusIcon() = default;

std::unique_ptr<StatusIcon> StatusIcon::create(StatusIconSetup setup) {
  auto s = std::make_unique<Impl>();
  s->wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // The cast comes first so that the product is worked out in size_t. A side of 24 needs 24 × 24 ×
  // 4 = 2304 bytes; item_property later sends the pixels with this side, so the two must agree.
  if (s->wake_fd < 0 || setup.image.side <= 0 ||
      setup.image.rgba.size() != static_cast<std::size_t>(setup.image.side) * setup.image.side * 4) {
    return nullptr;
  }
  if (int r = sd_bus_open_user(&s->bus); r < 0) {
    icon_logger().info("tray: the session bus can't be reached: {}", std::strerror(-r));
    s->bus = nullptr;
    return nullptr;
  }
  s->handlers = std::move(setup.handlers);
  s->title = std::move(setup.title);
  s->tooltip = std::move(setup.tooltip);
  s->side = setup.image.side;
  s->argb = argb_pixels(setup.image);
  s->root.children = std::move(setup.menu);
  s->right_to_left = setup.right_to_left;
  s->name = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" + std::to_string(++icons_made);
  Impl* raw = s.get();
  // The objects are in place before the name is taken, so whoever finds the name can already read
  // them. On failure the Impl's destructor releases what was made.
  if (sd_bus_add_object_vtable(s->bus, &s->item_slot, kItemPath, kItemInterface, item_vtable, raw) < 0 ||
      sd_bus_add_object_vtable(s->bus, &s->menu_slot, kMenuPath, kMenuInterface, menu_vtable, raw) < 0 ||
      sd_bus_request_name(s->bus, s->name.c_str(), 0) < 0) {
    return nullptr;
  }
  // Both matches come before register_item, so a watcher that starts in between is still noticed
  // once the thread handles the queued signals.
  sd_bus_match_signal(s->bus, &s->owner_slot, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                      "org.freedesktop.DBus", "NameOwnerChanged", on_watcher_owner, raw);
  sd_bus_match_signal(s->bus, &s->host_slot, kWatcherName, kWatcherPath, kWatcherName, nullptr, on_host_change, raw);
  s->register_item();
  // Started last: until here this thread uses the bus itself, and sd-bus connections are not
  // thread-safe.
  s->thread = std::thread([raw] { raw->run(); });
  return std::unique_ptr<StatusIcon>(new StatusIcon(std::move(s)));
}

// Only stores and wakes; the bus thread sends the signal, since this thread may not touch the bus.
void StatusIcon::set_tooltip(std::string text) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->tooltip = std::move(text);
    impl_->tooltip_changed = true;
  }
  impl_->wake();
}

void StatusIcon::set_menu(std::vector<StatusMenuEntry> menu, bool right_to_left) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->root.children = std::move(menu);
    impl_->right_to_left = right_to_left;
    ++impl_->revision;
    impl_->layout_changed = true;
  }
  impl_->wake();
}

// False after the watcher leaves or the bus connection fails, and true again once a new watcher
// accepts the item and reports a host.
bool StatusIcon::visible() const { return impl_->registered && impl_->host; }

}  // namespace platform
