/*
 * Installs one of the three helper programs and prints where it ended up. install_tool() finds the
 * tools folder, picks the release sources, awaits the installer that fits the kind and turns its
 * result into a JSON object or a line of text. Failures go back to the caller as a CommandError
 * and print nothing here.
 */
#include "cli/full/tool_commands.h"
#include "errors/error_texts.h"

#include "core/runtime.h"
#include "engine/download.h"
#include "tools/install/installers.h"
#include "tools/registry/registry.h"

#include <nlohmann/json.hpp>

namespace cli {

asio::awaitable<CommandResult> install_tool(tools::ToolKind kind, bool json, CommandContext& context) {
  const auto folder = tools::tools_folder();
  if (!folder) co_return std::unexpected(CommandError{"no data folder", {}, false});
  const auto options = tools_update::http_options(download::default_options());
  const tools_install::ReleaseSources defaults;
  // Refers to defaults when the context brings no sources. defaults lives in the coroutine's
  // frame, so the reference stays valid across the co_await below.
  const auto& sources = context.tool_sources ? *context.tool_sources : defaults;
  rt::Runtime& runtime = *context.runtime;

  tools_install::InstallResult result;
  // There is no default case, so a new ToolKind needs its own case here to get an install result.
  switch (kind) {
    case tools::ToolKind::YtDlp:
      result = co_await tools_install::install_ytdlp(runtime, *folder, options, nullptr, sources);
      break;
    case tools::ToolKind::Ffmpeg:
      result = co_await tools_install::install_ffmpeg(runtime, *folder, options, nullptr, sources);
      break;
    case tools::ToolKind::GalleryDl:
      result = co_await tools_install::install_gallery_dl(runtime, *folder, options, sources);
      break;
  }
  if (!result) co_return std::unexpected(CommandError{errors::update_error_text(result.error()), {}, false});

  const std::string name(tools::tool_name(kind));
  if (json) {
    context.console->print_json(
        nlohmann::json{{"tool", name}, {"version", result->version}, {"path", result->exe.string()}});
  } else if (tools::system_program(*folder, kind) == *result) {
    // Nothing of ours verified the system's copy: its package manager did.
    context.console->out("using the system's " + name + " " + result->version + " (" + result->exe.string() + ")\n");
  } else {
    context.console->out(name + " " + result->version + " verified and installed: " + result->exe.string() + "\n");
  }
  co_return CommandResult{};
}

}  // namespace cli
