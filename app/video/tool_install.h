#pragma once
// A helper program installed from a window (yt-dlp, ffmpeg, gallery-dl): the installer runs as a
// task on the App's runtime with the program's network options and leaves the installed program,
// or the failure's text, in a slot the window takes it from. Any thread for the slot; the start
// on the UI thread.
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "tools/registry/tool_kind.h"

namespace app {
struct App;
}

namespace videodlg {

class InstallSlot {
 public:
  void put(std::expected<tools::Installed, std::string> answer);
  [[nodiscard]] std::optional<std::expected<tools::Installed, std::string>> take();

 private:
  std::mutex mutex_;
  std::optional<std::expected<tools::Installed, std::string>> answer_;
};

// The install of `kind` started; none without a runtime or a data folder. `wake` is called once
// the slot holds the answer.
[[nodiscard]] std::shared_ptr<InstallSlot> start_tool_install(app::App& app, tools::ToolKind kind,
                                                              std::function<void()> wake);

}  // namespace videodlg
