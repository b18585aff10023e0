/*
 * Hands files to the desktop through a replaceable set of three functions. Callers get a copy of
 * the set from opener(), which prefers the one put in place for tests. Opening a regular file
 * tries the portal and falls back to xdg-open, while choosing a program has the portal as its one
 * way. Failures come back as text, made from the bus error or from errno.
 */
#include "platform/file_opener.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/bus_handles.h"
#include "platform/file_manager.h"
#include "platform/run_program.h"

namespace platform {
namespace {

constexpr std::uint64_t kPortalTimeoutUsec = 3'000'000;


struct OpenerSlot {
  std::mutex lock;
  std::optional<Opener> test{};
  Opener desktop{.open = desktop_open, .open_with = desktop_open_with, .show_item = desktop_show_item};
};
// Built at the first call, so it is ready even for callers that run during static initialisation.
OpenerSlot& slot() {
  static OpenerSlot s;
  return s;
}

std::string errno_text(int error) { return std::strerror(error); }

// The portal's OpenURI.OpenFile with the file's descriptor, so the portal needs no path it may not
// see; `ask` lets the user choose the program.
std::expected<void, std::string> portal_open_file(const std::filesystem::path& path, bool ask) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::unexpected(errno_text(errno));
  // Closes our descriptor on each return below; the message carries a duplicate that sd-bus makes
  // when the descriptor is appended.
  const struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  sd_bus* raw = nullptr;
  if (const int r = sd_bus_open_user(&raw); r < 0) return std::unexpected(errno_text(-r));
  BusHandle bus(raw);
  sd_bus_message* made = nullptr;
  if (const int r = sd_bus_message_new_method_call(bus.get(), &made, "org.freedesktop.portal.Desktop",
                                                   "/org/freedesktop/portal/desktop",
                                                   "org.freedesktop.portal.OpenURI", "OpenFile");
      r < 0) {
    return std::unexpected(errno_text(-r));
  }
  BusMessageHandle call(made);
  // After the descriptor comes a dictionary of options: 1 is its number of entries, here "ask"
  // with a boolean, which sd-bus takes as an int.
  if (const int r = sd_bus_message_append(call.get(), "sha{sv}", "", fd, 1, "ask", "b", ask ? 1 : 0); r < 0)
    return std::unexpected(errno_text(-r));
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  const int r = sd_bus_call(bus.get(), call.get(), kPortalTimeoutUsec, &error, &reply);
  // Copied before the error is freed, because error.message belongs to it.
  std::string text = r < 0 ? (error.message ? std::string(error.message) : errno_text(-r)) : std::string();
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  if (r < 0) return std::unexpected(std::move(text));
  return {};
}

// xdg-open with the absolute path: no file name can pass as an option.
std::expected<void, std::string> xdg_open(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  auto pid = spawn_quiet({"xdg-open", ec ? path.string() : absolute.string()});
  if (!pid) return std::unexpected(errno_text(pid.error()));
  // Success means that xdg-open was started; whether it managed to open the path does not reach
  // the caller.
  reap(*pid);
  return {};
}

}  // namespace

Opener opener() {
  // The copy is made under the lock and used without it, so a slow opener holds up nobody and a
  // later swap does not touch a call under way.
  std::lock_guard lock(slot().lock);
  return slot().test ? *slot().test : slot().desktop;
}

void set_opener_for_tests(std::optional<Opener> opener) {
  std::lock_guard lock(slot().lock);
  slot().test = std::move(opener);
}

std::expected<void, std::string> desktop_open(const std::filesystem::path& path) {
  std::error_code ec;
  // The portal takes files; folders, and desktops without the portal, go to xdg-open.
  if (std::filesystem::is_regular_file(path, ec) && portal_open_file(path, false)) return {};
  return xdg_open(path);
}

std::expected<void, std::string> desktop_open_with(const std::filesystem::path& path) {
  return portal_open_file(path, true);
}

std::expected<void, std::string> desktop_show_item(const std::filesystem::path& file) {
  if (show_in_file_manager(file)) return {};
  return std::unexpected(std::string("no file manager answers on the session bus"));
}

}  // namespace platform
