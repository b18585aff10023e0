#pragma once
// Handing one request to the running program over the channel, and starting the program when no
// instance answers: detached (new session, standard streams on /dev/null), then offering the
// request every 100 ms until it is taken or the time limit passes. Blocks the message loop.

#include "ipc/launch_request.h"
#include "nmhost/answer.h"

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace nmhost {

struct Delivery {
  enum class Kind { Delivered, Failed, Unreachable };
  Kind kind = Kind::Unreachable;
  std::string text;  // the reply or the failure; empty when delivered
};

// One offer over the channel: "ok" (trimmed) is delivered; any other reply, an empty one ("no
// answer") or a failure after connecting is failed; no instance reachable is unreachable.
Delivery deliver(const ipc::LaunchRequest& request);

// The folder and the path of this program's own file ("no exe dir" when it has no folder).
std::expected<std::filesystem::path, std::string> exe_path();
std::expected<std::filesystem::path, std::string> exe_dir();

// The program to start: the path in the `app-path` file beside the host when that file and the
// program it names are absolute, regular and writable by nobody but root or this user; else
// `zarodownload` in the host's folder.
std::filesystem::path program_to_start(const std::filesystem::path& host_dir);

// Starts `program` with no arguments in a session of its own, its standard streams on /dev/null.
// The process id, or "cannot start {path}: {reason}".
std::expected<int, std::string> start_detached(const std::filesystem::path& program);

struct StartLimits {
  std::chrono::milliseconds total{20000};       // stop offering after this
  std::chrono::milliseconds ended_early{5000};  // a program that ended gets this long
  std::chrono::milliseconds pause{100};         // between offers
};

// Delivers the request, starting the program when needed; the answer for the extension.
HostAnswer hand_off(const ipc::LaunchRequest& request, StartLimits limits = {});

}  // namespace nmhost
