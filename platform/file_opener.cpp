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
  if (const int r = sd_bus_message_append(call.get(), "sha{sv}", "", fd, 1, "ask", "b", ask ? 1 : 0); r < 0)
    return std::unexpected(errno_text(-r));
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  const int r = sd_bus_call(bus.get(), call.get(), kPortalTimeoutUsec, &error, &reply);
  std::string text = r < 0 ? (error.message ? std::string(error.message) : errno_text(-r)) : std::string();
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  if (r < 0) return std::unexpected(std::move(text));
  return {};
}

// What xdg-open's exit code says went wrong (it writes the reason only to its error output).
std::string xdg_open_failure(int code) {
  switch (code) {
    case 2: return "the file was not found";
    case 3: return "no program is set to open it";
    case 4: return "the program set to open it failed";
    default: return "xdg-open ended with code " + std::to_string(code);
  }
}

// xdg-open with the absolute path: no file name can pass as an option. It ends once it handed the
// file on; an exit code other than 0 says that nothing opened it.
std::expected<void, std::string> xdg_open(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  auto pid = spawn_quiet({"xdg-open", ec ? path.string() : absolute.string()});
  if (!pid) return std::unexpected(errno_text(pid.error()));
  if (const auto code = reap_exit_code(*pid); code && *code != 0) return std::unexpected(xdg_open_failure(*code));
  return {};
}

}  // namespace

Opener opener() {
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
