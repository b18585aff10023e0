/*
 * Asks the desktop portal for a file over a bus connection opened for this one call, and turns the
 * URI it answers with into a local path. choose_file predicts the request's object path,
 * subscribes to its Response signal, sends the call and then runs the bus until a handler marks
 * the shared Wait as done. The two levels of optional carry different meanings: an empty outer
 * value lets the caller try another picker, while an outer value holding no path is a final
 * answer. Once the portal has accepted the call, failures therefore return the second form, so
 * that no second dialog follows the first.
 */
#include "windows/pickers/portal_chooser.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/log.h"
#include "core/url.h"

namespace winui::portal {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kFileChooser = "org.freedesktop.portal.FileChooser";
constexpr std::string_view kRequestPrefix = "/org/freedesktop/portal/desktop/request/";

logging::Logger log() { return logging::get("zarodownload"); }

struct BusDeleter {
  void operator()(sd_bus* b) const { sd_bus_flush_close_unref(b); }
};
struct MessageDeleter {
  void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
struct SlotDeleter {
  void operator()(sd_bus_slot* s) const { sd_bus_slot_unref(s); }
};
using Bus = std::unique_ptr<sd_bus, BusDeleter>;
using Message = std::unique_ptr<sd_bus_message, MessageDeleter>;
using Slot = std::unique_ptr<sd_bus_slot, SlotDeleter>;

// What the signal handlers learn while the dialog is open.
struct Wait {
  // Set last by the handlers, and the sole condition that ends the loop in choose_file.
  bool done = false;
  // Portal response codes: 0 is a choice, 1 a cancel, 2 any other ending. Starting at 2 means that
  // nothing counts as chosen until a Response says so.
  std::uint32_t response = 2;
  std::string uri{};
};

// The first entry of "uris" in the Response's results; the message is at the results' start.
std::string first_uri(sd_bus_message* m) {
  // The strings read below point into the message, so the URI is copied out before the message
  // goes away.
  std::string uri;
  if (sd_bus_message_enter_container(m, 'a', "{sv}") <= 0) return uri;
  while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
    const char* key = nullptr;
    if (sd_bus_message_read(m, "s", &key) < 0) break;
    if (std::string_view(key) == "uris" && sd_bus_message_enter_container(m, 'v', "as") > 0) {
      if (sd_bus_message_enter_container(m, 'a', "s") > 0) {
        const char* first = nullptr;
        if (sd_bus_message_read(m, "s", &first) > 0 && first != nullptr) uri = first;
        // A container can be left only at its end, so any further URIs are skipped first.
        sd_bus_message_skip(m, nullptr);
        sd_bus_message_exit_container(m);
      }
      sd_bus_message_exit_container(m);
    } else {
      // The value of an unwanted key must be consumed too, or leaving the entry would fail and the
      // loop could not reach the next key.
      sd_bus_message_skip(m, "v");
    }
    sd_bus_message_exit_container(m);
  }
  return uri;
}

// Runs inside sd_bus_process on the thread that waits. The results are read just for response 0,
// and a message whose code can't be read counts as 2, which ends the wait without a path.
int on_response(sd_bus_message* m, void* user, sd_bus_error*) {
  auto& wait = *static_cast<Wait*>(user);
  std::uint32_t response = 2;
  if (sd_bus_message_read(m, "u", &response) < 0) response = 2;
  wait.response = response;
  if (response == 0) wait.uri = first_uri(m);
  wait.done = true;
  return 0;
}

// The portal leaving the bus ends the wait: its dialog is gone with it.
int on_owner_changed(sd_bus_message* m, void* user, sd_bus_error*) {
  const char *name = nullptr, *old_owner = nullptr, *new_owner = nullptr;
  if (sd_bus_message_read(m, "sss", &name, &old_owner, &new_owner) < 0) return 0;
  // The signal reports every name on the bus; an empty new owner means that the name was given up
  // and nobody took it over.
  if (std::string_view(name) == kPortal && std::string_view(new_owner).empty()) {
    auto& wait = *static_cast<Wait*>(user);
    wait.response = 2;
    wait.done = true;
  }
  return 0;
}

// Makes a token that differs for each request: the process id separates programs, the counter
// separates requests within this one. The counter is atomic because pickers run on worker threads
// of their own. Process 4711 gets "zarodownload4711_1" first, then "zarodownload4711_2".
std::string request_token() {
  static std::atomic<std::uint32_t> counter = 0;
  return "zarodownload" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

// The path the portal gives the request: the sender's unique name without ':' and with '_' for '.'.
std::string request_path(std::string_view unique_name, std::string_view token) {
  // With the token "t_1", ":1.42" becomes "1_42" and the result is
  // "/org/freedesktop/portal/desktop/request/1_42/t_1". This must match the portal's own rule
  // exactly, or the subscription hears nothing.
  std::string sender(unique_name.starts_with(':') ? unique_name.substr(1) : unique_name);
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  return std::string(kRequestPrefix) + sender + "/" + std::string(token);
}

// Writes one filter as the portal's (sa(us)): a name and a list of patterns, where 0 marks a glob.
// "Torrent files" with "torrent" becomes ("Torrent files", [(0, "*.torrent")]). After the first
// failure the remaining steps are passed over and its negative code is returned.
int append_filter(sd_bus_message* m, const FileFilter& filter) {
  int r = sd_bus_message_open_container(m, 'r', "sa(us)");
  if (r >= 0) r = sd_bus_message_append(m, "s", filter.name.c_str());
  if (r >= 0) r = sd_bus_message_open_container(m, 'a', "(us)");
  if (filter.extensions.empty() && r >= 0) r = sd_bus_message_append(m, "(us)", 0U, "*");
  for (const auto& ext : filter.extensions) {
    if (r >= 0) r = sd_bus_message_append(m, "(us)", 0U, ("*." + ext).c_str());
  }
  if (r >= 0) r = sd_bus_message_close_container(m);
  if (r >= 0) r = sd_bus_message_close_container(m);
  return r;
}

// Writes the a{sv} dictionary that ends both portal calls, with the same error chain as
// append_filter. The token must be the one used for the subscribed path, since the portal builds
// the request's path from it.
int append_options(sd_bus_message* m, const PickRequest& request, const std::string& token) {
  int r = sd_bus_message_open_container(m, 'a', "{sv}");
  if (r >= 0) r = sd_bus_message_append(m, "{sv}", "handle_token", "s", token.c_str());
  if (r >= 0) r = sd_bus_message_append(m, "{sv}", "modal", "b", 1);
  const bool folder = request.kind == PickKind::Folder || request.kind == PickKind::MoveToFolder;
  if (folder && r >= 0) r = sd_bus_message_append(m, "{sv}", "directory", "b", 1);
  if (request.kind == PickKind::SaveFile && !request.proposed_name.empty() && r >= 0) {
    r = sd_bus_message_append(m, "{sv}", "current_name", "s", request.proposed_name.c_str());
  }
  if (request.start_folder && r >= 0) {
    // A byte array that ends with its NUL, as the portal reads file names.
    const std::string& bytes = request.start_folder->native();
    // The entry is opened by hand because its value is a byte array, which needs
    // sd_bus_message_append_array.
    r = sd_bus_message_open_container(m, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append(m, "s", "current_folder");
    if (r >= 0) r = sd_bus_message_open_container(m, 'v', "ay");
    if (r >= 0) r = sd_bus_message_append_array(m, 'y', bytes.c_str(), bytes.size() + 1);
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
  }
  // Filters apply to files alone, and an empty list leaves the option out altogether.
  if (!folder && !request.filters.empty() && r >= 0) {
    r = sd_bus_message_open_container(m, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append(m, "s", "filters");
    if (r >= 0) r = sd_bus_message_open_container(m, 'v', "a(sa(us))");
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "(sa(us))");
    for (const auto& filter : request.filters) {
      if (r >= 0) r = append_filter(m, filter);
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
  }
  if (r >= 0) r = sd_bus_message_close_container(m);
  return r;
}

}  // namespace

PickAnswer path_of_file_uri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (!uri.starts_with(kScheme)) return std::nullopt;
  std::string_view rest = uri.substr(kScheme.size());
  // "file://localhost/x" and "file:///x" name local files; another host is not ours.
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  const std::string path = url::percent_decode(rest.substr(slash));
  // Checked after decoding, since "%00" becomes a NUL only then; system calls would cut the path
  // there.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return std::filesystem::path(path);
}

std::optional<PickAnswer> choose_file(const PickRequest& request) {
  sd_bus* raw = nullptr;
  if (sd_bus_open_user(&raw) < 0) return std::nullopt;
  // Declared before the wait state and the slots, so it is destroyed after them: the handlers are
  // detached before the Wait they point to goes away, and the connection closes last.
  Bus bus(raw);
  const char* unique = nullptr;
  if (sd_bus_get_unique_name(bus.get(), &unique) < 0) return std::nullopt;

  // Listen before asking, so an answer that comes at once is not missed.
  const std::string token = request_token();
  std::string handle = request_path(unique, token);
  Wait wait;
  sd_bus_slot* slot = nullptr;
  if (sd_bus_match_signal(bus.get(), &slot, nullptr, handle.c_str(), "org.freedesktop.portal.Request", "Response",
                          on_response, &wait) < 0) {
    return std::nullopt;
  }
  Slot response_slot(slot);
  slot = nullptr;
  if (sd_bus_match_signal(bus.get(), &slot, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "NameOwnerChanged", on_owner_changed, &wait) < 0) {
    return std::nullopt;
  }
  Slot owner_slot(slot);

  sd_bus_message* call = nullptr;
  const char* method = request.kind == PickKind::SaveFile ? "SaveFile" : "OpenFile";
  if (sd_bus_message_new_method_call(bus.get(), &call, kPortal, kPath, kFileChooser, method) < 0) return std::nullopt;
  Message owned_call(call);
  if (sd_bus_message_append(call, "ss", "", request.title.c_str()) < 0 || append_options(call, request, token) < 0) {
    log().warn("file picker: the portal request could not be built");
    return std::nullopt;
  }
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  // The 0 selects sd-bus's default timeout. It limits just the reply that names the request, not
  // the time the dialog stays open. A Response that arrives during this call is queued and handled
  // by the loop below.
  if (sd_bus_call(bus.get(), call, 0, &error, &reply) < 0) {
    log().info("file picker: no file chooser portal ({})", error.message != nullptr ? error.message : "no answer");
    sd_bus_error_free(&error);
    return std::nullopt;
  }
  Message owned_reply(reply);
  const char* returned = nullptr;
  if (sd_bus_message_read(reply, "o", &returned) >= 0 && returned != nullptr && handle != returned) {
    // An older portal makes its own request path: listen there instead.
    handle = returned;
    slot = nullptr;
    if (sd_bus_match_signal(bus.get(), &slot, nullptr, handle.c_str(), "org.freedesktop.portal.Request", "Response",
                            on_response, &wait) < 0) {
      return PickAnswer{};
    }
    // Replacing the slot also ends the subscription to the predicted path.
    response_slot.reset(slot);
  }

  while (!wait.done) {
    const int r = sd_bus_process(bus.get(), nullptr);
    if (r < 0) {
      log().warn("file picker: the session bus went away while the dialog was open");
      return PickAnswer{};
    }
    // A positive result means that something was handled and more may be queued, so the loop
    // sleeps only once the queue is drained.
    if (r > 0) continue;
    // No time limit, as the user may leave the dialog open for as long as they like.
    if (sd_bus_wait(bus.get(), UINT64_MAX) < 0) return PickAnswer{};
  }
  if (wait.response != 0) return PickAnswer{};
  if (auto path = path_of_file_uri(wait.uri)) return path;
  if (!wait.uri.empty()) log().warn("file picker: the portal answered with an address that is not a local file");
  return PickAnswer{};
}

}  // namespace winui::portal
