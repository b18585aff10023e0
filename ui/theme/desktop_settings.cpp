#include "ui/theme/desktop_settings.h"

#include <gio/gio.h>
#include <systemd/sd-bus.h>

#include <cmath>
#include <memory>
#include <string_view>

namespace desktop {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr std::uint64_t kTimeoutUs = 500'000;

struct BusDeleter {
  void operator()(sd_bus* b) const { sd_bus_flush_close_unref(b); }
};
struct MessageDeleter {
  void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using Bus = std::unique_ptr<sd_bus, BusDeleter>;
using Message = std::unique_ptr<sd_bus_message, MessageDeleter>;

// The reply of ReadOne (one variant), or of the older Read (a variant holding a variant), entered
// so that the value itself is next.
Message read_key(sd_bus* bus, const char* key, const char* name_space = kNamespace) {
  for (const char* method : {"ReadOne", "Read"}) {
    sd_bus_message* reply = nullptr;
    sd_bus_message* call = nullptr;
    if (sd_bus_message_new_method_call(bus, &call, kPortal, kPath, kInterface, method) < 0) return nullptr;
    Message owned_call(call);
    sd_bus_message_append(call, "ss", name_space, key);
    if (sd_bus_call(bus, call, kTimeoutUs, nullptr, &reply) < 0) continue;
    Message owned(reply);
    if (sd_bus_message_enter_container(reply, 'v', nullptr) < 0) return nullptr;
    // Read wraps the value once more.
    char type = 0;
    const char* contents = nullptr;
    if (sd_bus_message_peek_type(reply, &type, &contents) >= 0 && type == 'v') {
      if (sd_bus_message_enter_container(reply, 'v', nullptr) < 0) return nullptr;
    }
    return owned;
  }
  return nullptr;
}

Bus open_bus() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return nullptr;
  return Bus(bus);
}

std::optional<std::uint32_t> read_u32(const char* key) {
  Bus bus = open_bus();
  if (!bus) return std::nullopt;
  Message m = read_key(bus.get(), key);
  std::uint32_t value = 0;
  if (!m || sd_bus_message_read(m.get(), "u", &value) < 0) return std::nullopt;
  return value;
}

// Without a portal: the desktop's own "color-scheme" key, when its schema is installed (a GSettings
// of a missing schema would end the process).
std::optional<bool> gnome_scheme_is_dark() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source == nullptr) return std::nullopt;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
  if (schema == nullptr) return std::nullopt;
  std::optional<bool> dark;
  if (g_settings_schema_has_key(schema, "color-scheme")) {
    // The settings' reader watches the session bus for changes on the process-wide connection,
    // which by default ends the process when the bus goes away (a desktop session closing before
    // the program, a test's private bus): that is the program's own decision, not the reader's.
    if (GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
      g_dbus_connection_set_exit_on_close(session, FALSE);
      g_object_unref(session);
    }
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    GVariant* value = g_settings_get_value(settings, "color-scheme");
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
      dark = std::string_view(g_variant_get_string(value, nullptr)) == "prefer-dark";
    g_variant_unref(value);
    g_object_unref(settings);
  }
  g_settings_schema_unref(schema);
  return dark;
}

}  // namespace

std::optional<bool> prefers_dark() {
  if (auto v = read_u32("color-scheme")) return *v == 1;
  return gnome_scheme_is_dark();
}

std::optional<bool> high_contrast() {
  auto v = read_u32("contrast");
  if (!v) return std::nullopt;
  return *v == 1;
}

std::optional<palette::Colour> accent_colour() {
  Bus bus = open_bus();
  if (!bus) return std::nullopt;
  Message m = read_key(bus.get(), "accent-color");
  double r = 0, g = 0, b = 0;
  if (!m || sd_bus_message_read(m.get(), "(ddd)", &r, &g, &b) < 0) return std::nullopt;
  const auto byte = [](double x) -> std::optional<std::uint8_t> {
    if (!(x >= 0.0 && x <= 1.0)) return std::nullopt;
    return static_cast<std::uint8_t>(std::lround(x * 255.0));
  };
  auto rr = byte(r), gg = byte(g), bb = byte(b);
  if (!rr || !gg || !bb) return std::nullopt;
  return palette::Colour::rgb(*rr, *gg, *bb);
}

std::optional<std::string> icon_theme() {
  Bus bus = open_bus();
  if (!bus) return std::nullopt;
  Message m = read_key(bus.get(), "icon-theme", "org.gnome.desktop.interface");
  const char* name = nullptr;
  if (!m || sd_bus_message_read(m.get(), "s", &name) < 0 || !name || !*name) return std::nullopt;
  return std::string(name);
}

}  // namespace desktop
