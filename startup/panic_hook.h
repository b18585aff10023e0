#pragma once
// The windowed program's last words: an uncaught exception (std::terminate) or a fatal signal
// writes "crash.log" in the data folder (replacing an earlier one) with what happened, two line
// feeds and a backtrace of the failing thread, then hands on to whatever was installed before
// (the crash monitor installs its handlers after this one and calls it in turn). Writing is
// best-effort: a failure is ignored.
#include <filesystem>
#include <string>
#include <string_view>

namespace startup {

// Installs the terminate handler and the fatal signal handlers (on an alternate stack, so a
// stack overflow is caught too). `data_folder` empty: nothing is written, the previous handlers
// still run. Once per process, before any thread is started.
void install_panic_hook(const std::filesystem::path& data_folder);

// What an uncaught exception's record says: "panic at <where>: <message>".
[[nodiscard]] std::string panic_description(std::string_view location, std::string_view message);

}  // namespace startup
