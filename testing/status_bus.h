#pragma once
// A private session bus for one test with the test's own notification-area watcher on it
// (testing/status_watcher.py), and a client that talks to the registered icon as a panel would:
// its menu's layout, a click on an entry, a left click on the icon. DBUS_SESSION_BUS_ADDRESS
// names the bus while the fixture lives. Header only: the tests that use it link libsystemd.

#include <stdlib.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testing/child_process.h"
#include "testing/private_bus.h"
#include "testing/temp_folder.h"

namespace fixture {

// One menu entry as the panel reads it.
struct PanelEntry {
  int id = 0;
  std::string type;   // "separator" or ""
  std::string label;  // as sent, underscores doubled
  bool enabled = true;
  int toggle_state = -1;  // -1: no check mark
  bool submenu = false;
  std::vector<PanelEntry> children;
};

// The entry labelled `label` among `menu`'s entries and their submenus' entries; null when none is.
inline const PanelEntry* by_label(const PanelEntry& menu, std::string_view label) {
  for (const auto& e : menu.children) {
    if (e.label == label) return &e;
    for (const auto& c : e.children) {
      if (c.label == label) return &c;
    }
  }
  return nullptr;
}

class StatusBus {
 public:
  // `script`: the path of status_watcher.py; `host`: whether the watcher says a host shows items.
  StatusBus(const std::string& script, bool host) {
    namespace fs = std::filesystem;
    using namespace std::chrono_literals;
    if (!bus_.ok() || !fs::exists("/usr/bin/python3")) return;
    address_ = bus_.address();
    dir_ = make_temp_folder("status-bus");
    watcher_ = spawn_child({"/usr/bin/python3", script, host ? "host" : "nohost"}, dir_ / "watcher.log", "");
    for (int i = 0; i < 3000 && !watcher_up(); ++i) std::this_thread::sleep_for(10ms);
    ok_ = watcher_up();
  }
  ~StatusBus() {
    using namespace std::chrono_literals;
    stop_child(watcher_, 2s);
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  StatusBus(const StatusBus&) = delete;
  StatusBus& operator=(const StatusBus&) = delete;

  [[nodiscard]] bool ok() const { return ok_; }
  [[nodiscard]] const std::string& address() const { return address_; }
  [[nodiscard]] std::string watcher_log() const { return read_text_file(dir_ / "watcher.log"); }

  // The bus names the watcher has recorded, in order of registration.
  [[nodiscard]] std::vector<std::string> items() const {
    std::vector<std::string> out;
    with_bus([&](sd_bus* bus) {
      sd_bus_message* reply = nullptr;
      if (sd_bus_get_property(bus, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                              "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems", nullptr, &reply,
                              "as") >= 0) {
        char** names = nullptr;
        if (sd_bus_message_read_strv(reply, &names) >= 0 && names != nullptr) {
          for (char** n = names; *n != nullptr; ++n) {
            out.emplace_back(*n);
            free(*n);
          }
          free(names);
        }
      }
      sd_bus_message_unref(reply);
    });
    return out;
  }

  // Waits up to `seconds` for the first registered item's name.
  [[nodiscard]] std::optional<std::string> wait_item(int seconds = 60) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      if (auto names = items(); !names.empty()) return names.front();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }

  // The whole menu of the item `name`, as its root entry (id 0); none when it can't be read.
  [[nodiscard]] std::optional<PanelEntry> menu(const std::string& name) const {
    std::optional<PanelEntry> out;
    with_bus([&](sd_bus* bus) {
      sd_bus_message* reply = nullptr;
      if (sd_bus_call_method(bus, name.c_str(), "/MenuBar", "com.canonical.dbusmenu", "GetLayout", nullptr, &reply,
                             "iias", 0, -1, 0) >= 0) {
        std::uint32_t revision = 0;
        PanelEntry root;
        if (sd_bus_message_read(reply, "u", &revision) >= 0 && read_entry(reply, root)) out = std::move(root);
      }
      sd_bus_message_unref(reply);
    });
    return out;
  }

  // A click on a menu entry, as a panel sends it.
  bool click(const std::string& name, int id) const {
    bool done = false;
    with_bus([&](sd_bus* bus) {
      done = sd_bus_call_method(bus, name.c_str(), "/MenuBar", "com.canonical.dbusmenu", "Event", nullptr, nullptr,
                                "isvu", id, "clicked", "i", 0, 0u) >= 0;
    });
    return done;
  }

  // The icon's left click.
  bool activate(const std::string& name) const {
    bool done = false;
    with_bus([&](sd_bus* bus) {
      done = sd_bus_call_method(bus, name.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                                nullptr, nullptr, "ii", 0, 0) >= 0;
    });
    return done;
  }

  // The icon's tooltip: its title and text.
  [[nodiscard]] std::optional<std::pair<std::string, std::string>> tooltip(const std::string& name) const {
    std::optional<std::pair<std::string, std::string>> out;
    with_bus([&](sd_bus* bus) {
      sd_bus_message* reply = nullptr;
      if (sd_bus_get_property(bus, name.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", "ToolTip",
                              nullptr, &reply, "(sa(iiay)ss)") >= 0) {
        const char *icon = nullptr, *title = nullptr, *text = nullptr;
        if (sd_bus_message_enter_container(reply, 'r', "sa(iiay)ss") >= 0 && sd_bus_message_read(reply, "s", &icon) >= 0 &&
            sd_bus_message_skip(reply, "a(iiay)") >= 0 && sd_bus_message_read(reply, "ss", &title, &text) >= 0) {
          out.emplace(title, text);
        }
      }
      sd_bus_message_unref(reply);
    });
    return out;
  }

 private:
  template <class F>
  void with_bus(F use) const {
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0) return;
    if (sd_bus_set_address(bus, address_.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0) {
      sd_bus_unref(bus);
      return;
    }
    use(bus);
    sd_bus_flush_close_unref(bus);
  }

  [[nodiscard]] bool watcher_up() const {
    int has = 0;
    with_bus([&](sd_bus* bus) {
      sd_bus_message* reply = nullptr;
      if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "NameHasOwner", nullptr, &reply, "s", "org.kde.StatusNotifierWatcher") >= 0) {
        sd_bus_message_read(reply, "b", &has);
      }
      sd_bus_message_unref(reply);
    });
    return has != 0;
  }

  static bool read_entry(sd_bus_message* m, PanelEntry& e) {
    if (sd_bus_message_enter_container(m, 'r', "ia{sv}av") <= 0) return false;
    if (sd_bus_message_read(m, "i", &e.id) < 0) return false;
    if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return false;
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
      const char* key = nullptr;
      sd_bus_message_read(m, "s", &key);
      const std::string k = key;
      const char* contents = nullptr;
      sd_bus_message_peek_type(m, nullptr, &contents);
      const std::string sig = contents != nullptr ? contents : "";
      sd_bus_message_enter_container(m, 'v', sig.c_str());
      if (sig == "s") {
        const char* v = nullptr;
        sd_bus_message_read(m, "s", &v);
        if (k == "type") e.type = v;
        if (k == "label") e.label = v;
        if (k == "children-display") e.submenu = std::string(v) == "submenu";
      } else if (sig == "b") {
        int v = 0;
        sd_bus_message_read(m, "b", &v);
        if (k == "enabled") e.enabled = v != 0;
      } else if (sig == "i") {
        int v = 0;
        sd_bus_message_read(m, "i", &v);
        if (k == "toggle-state") e.toggle_state = v;
      } else {
        sd_bus_message_skip(m, sig.c_str());
      }
      sd_bus_message_exit_container(m);
      sd_bus_message_exit_container(m);
    }
    sd_bus_message_exit_container(m);
    if (sd_bus_message_enter_container(m, 'a', "v") < 0) return false;
    while (sd_bus_message_enter_container(m, 'v', "(ia{sv}av)") > 0) {
      PanelEntry child;
      if (!read_entry(m, child)) return false;
      e.children.push_back(std::move(child));
      sd_bus_message_exit_container(m);
    }
    sd_bus_message_exit_container(m);
    sd_bus_message_exit_container(m);
    return true;
  }

  PrivateBus bus_;
  std::filesystem::path dir_;
  pid_t watcher_ = -1;
  std::string address_;
  bool ok_ = false;
};

}  // namespace fixture
