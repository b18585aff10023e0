/*
 * Turns a pick request into a zenity command line, runs it and reads the chosen path from its
 * output. An empty outer result means that zenity gave no usable run, while a filled one holding
 * no path means that the dialog ended without a usable choice. Callers must keep the two apart.
 */
#include "windows/pickers/zenity_chooser.h"

#include <unistd.h>

#include "core/log.h"
#include "tools/process/command.h"
#include "tools/process/tool_process.h"

namespace winui::zenity {
namespace {

logging::Logger log() { return logging::get("zarodownload"); }

// A refused value drops its whole option, so the dialog still opens, for example without a title.
void add(std::vector<std::string>& args, std::string option, const std::string& value) {
  if (!proc::argument_is_safe(value)) return;
  args.push_back(std::move(option) + "=" + value);
}

}  // namespace

std::vector<std::string> arguments(const PickRequest& request) {
  std::vector<std::string> args{"--file-selection"};
  if (!request.title.empty()) add(args, "--title", request.title);
  const bool folder = request.kind == PickKind::Folder || request.kind == PickKind::MoveToFolder;
  if (folder) args.emplace_back("--directory");
  if (request.kind == PickKind::SaveFile) args.emplace_back("--save");
  // zenity starts in the folder of --filename; a trailing '/' names the folder itself.
  if (request.start_folder) {
    std::string start = request.start_folder->native();
    if (!start.ends_with('/')) start += '/';
    // With folder "/home/u" and name "list.txt" this gives "/home/u/list.txt"; an empty name
    // leaves the folder with its slash.
    if (request.kind == PickKind::SaveFile) start += request.proposed_name;
    add(args, "--filename", start);
  } else if (request.kind == PickKind::SaveFile && !request.proposed_name.empty()) {
    add(args, "--filename", request.proposed_name);
  }
  if (!folder) {
    for (const auto& filter : request.filters) {
      std::string patterns;
      // {"toml", "json"} becomes "*.toml *.json"; an empty list becomes "*" below.
      for (const auto& ext : filter.extensions) patterns += (patterns.empty() ? "*." : " *.") + ext;
      if (patterns.empty()) patterns = "*";
      add(args, "--file-filter", filter.name + " | " + patterns);
    }
  }
  return args;
}

std::optional<PickAnswer> choose_file(const PickRequest& request) {
  if (::access(kProgram, X_OK) != 0) return std::nullopt;
  proc::Command command{.program = kProgram, .args = arguments(request)};
  auto process = proc::ToolProcess::spawn(command, "zenity");
  if (!process) {
    log().warn("file picker: zenity can't be started");
    return std::nullopt;
  }
  // Output is read before the wait, since a child that fills its pipe can't exit while nobody
  // reads.
  auto output = (*process)->take_output();
  std::string printed;
  proc::read_output(output, [&](std::string_view chunk) {
    printed += chunk;
    return printed.size() < 64 * 1024;
  });
  const auto code = (*process)->wait();
  if (!code) return std::nullopt;
  // 0: chosen; 1: closed without a choice; anything else: zenity could not show its dialog.
  if (*code == 1) return PickAnswer{};
  if (*code != 0) {
    log().warn("file picker: zenity ended with code {}", *code);
    return std::nullopt;
  }
  while (!printed.empty() && (printed.back() == '\n' || printed.back() == '\r')) printed.pop_back();
  // A line break still inside the text can't be told from several lines, so it counts as no
  // choice.
  if (printed.empty() || printed.find('\n') != std::string::npos) return PickAnswer{};
  return PickAnswer(std::filesystem::path(printed));
}

}  // namespace winui::zenity
