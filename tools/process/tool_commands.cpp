#include "tools/process/tool_commands.h"

#include "core/ascii.h"
#include "core/url.h"
#include "tools/internal/private_folder.h"
#include "tools/process/network_route.h"
#include "tools/process/tool_process.h"
#include "tools/video/video_helpers.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <shared_mutex>

namespace proc {
namespace {

namespace fs = std::filesystem;

struct CookieSlot {
  std::shared_mutex mu;
  std::optional<CookieSource> value;
};
CookieSlot& cookie_slot() {
  static CookieSlot s;
  return s;
}

std::expected<void, ToolError> add_checked(Command& command, const std::vector<std::string>& args) {
  for (const auto& a : args) {
    if (!argument_is_safe(a)) return std::unexpected(ToolError::bad_argument());
    command.args.push_back(a);
  }
  return {};
}

bool has_any(const std::vector<std::string>& args, std::initializer_list<std::string_view> names) {
  return std::any_of(args.begin(), args.end(), [&](const std::string& a) {
    return std::find(names.begin(), names.end(), a) != names.end();
  });
}

// The caller's arguments with the browser cookie rules: the caller's own cookie options win; with
// browser cookies "--no-warnings" goes, so cookie warnings reach the failure text.
std::string browser_spec(const CookieSource& source) {
  return source.profile ? source.browser + ":" + *source.profile : source.browser;
}

std::expected<void, ToolError> add_args_with_cookies(Command& command, const std::vector<std::string>& args) {
  std::vector<std::string> cookies;
  if (!has_any(args, {"--cookies", "--cookies-from-browser", "--no-cookies-from-browser"})) {
    if (const auto source = cookie_source()) cookies = {"--cookies-from-browser", browser_spec(*source)};
  }
  for (const auto& a : args) {
    if (!cookies.empty() && a == "--no-warnings") continue;
    if (!argument_is_safe(a)) return std::unexpected(ToolError::bad_argument());
    command.args.push_back(a);
  }
  return add_checked(command, cookies);
}

std::optional<fs::path> find_program(const std::vector<fs::path>& folders, std::string_view name) {
  for (const auto& folder : folders) {
    const auto candidate = folder / name;
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// Whether this yt-dlp knows "--js-runtimes" (the system's packaged copy may be older than the
// option); asked once per program file by its help text.
bool knows_js_runtimes(const fs::path& exe) {
  static std::mutex mu;
  static std::map<fs::path, bool> known;
  {
    std::lock_guard lock(mu);
    if (const auto it = known.find(exe); it != known.end()) return it->second;
  }
  Command help{.program = exe, .args = {"--help"}};
  help.set_env("PYTHONIOENCODING", "utf-8");
  const auto out = run_captured(help, "yt-dlp", std::chrono::seconds(20));
  const bool knows = out && out->find("--js-runtimes") != std::string::npos;
  std::lock_guard lock(mu);
  known[exe] = knows;
  return knows;
}

void add_js_runtime(Command& command, const fs::path& exe) {
  const auto js = tools::js_runtime_arguments();
  if (js.empty() || !knows_js_runtimes(exe)) return;
  command.args.insert(command.args.end(), js.begin(), js.end());
}

std::vector<std::string> cut_cookie_args(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--cookies" || args[i] == "--cookies-from-browser") {
      ++i;
      continue;
    }
    out.push_back(args[i]);
  }
  return out;
}

bool has_control(std::string_view s) { return s.find_first_of(std::string_view("\t\r\n\0", 4)) != std::string_view::npos; }

}  // namespace

std::expected<void, ToolError> check_web_address(const std::string& address) {
  if (!argument_is_safe(address)) return std::unexpected(ToolError::bad_argument());
  const auto parsed = url::Url::parse(address);
  if (!parsed || (parsed->scheme() != "http" && parsed->scheme() != "https") ||
      !ascii::iequals(address.substr(0, parsed->scheme().size() + 1), std::string(parsed->scheme()) + ":")) {
    return std::unexpected(ToolError::not_web(address));
  }
  return {};
}

std::expected<Command, ToolError> ytdlp_command(const fs::path& exe, const std::vector<std::string>& args,
                                                const std::string& address) {
  Command command{.program = exe};
  command.set_env("PYTHONIOENCODING", "utf-8");
  auto network = network_args(command, ToolForm::YtDlp, address);
  if (!network) return std::unexpected(network.error());
  if (auto ok = add_args_with_cookies(command, args); !ok) return std::unexpected(ok.error());
  command.args.insert(command.args.end(), {"--ignore-config", "--no-exec", "--no-update"});
  add_js_runtime(command, exe);
  command.args.insert(command.args.end(), {"--encoding", "utf-8"});
  command.args.insert(command.args.end(), network->begin(), network->end());
  command.args.push_back("--");
  if (auto ok = check_web_address(address); !ok) return std::unexpected(ok.error());
  command.args.push_back(address);
  return command;
}

std::expected<Command, ToolError> ytdlp_download_command(const fs::path& exe, const std::vector<std::string>& args,
                                                         const fs::path& info_file) {
  Command command{.program = exe};
  command.set_env("PYTHONIOENCODING", "utf-8");
  auto network = network_args(command, ToolForm::YtDlp, std::nullopt);
  if (!network) return std::unexpected(network.error());
  if (auto ok = add_args_with_cookies(command, args); !ok) return std::unexpected(ok.error());
  command.args.insert(command.args.end(), {"--ignore-config", "--no-exec", "--no-update"});
  add_js_runtime(command, exe);
  command.args.insert(command.args.end(), {"--encoding", "utf-8"});
  command.args.insert(command.args.end(), network->begin(), network->end());
  command.args.insert(command.args.end(), {"--load-info-json", info_file.string()});
  return command;
}

std::expected<Command, ToolError> gallery_dl_command(const tools::Installed& gallery_dl,
                                                     const std::vector<std::string>& args, const std::string& address) {
  Command command{.program = gallery_dl.exe};
  auto network = network_args(command, ToolForm::GalleryDl, address);
  if (!network) return std::unexpected(network.error());
  command.set_env("PYTHONIOENCODING", "utf-8");
  if (auto ok = add_checked(command, args); !ok) return std::unexpected(ok.error());
  command.args.push_back("--ignore-config");
  const auto version = tools::parse_version(gallery_dl.version);
  // The page's own cookies win over the browser's; gallery-dl reads fewer browsers than yt-dlp, and
  // only from 1.22.1 on.
  if (const auto source = cookie_source(); source && !has_any(args, {"--cookies", "--cookies-from-browser"}) &&
                                           source->browser != "whale" &&
                                           (!version || *version >= tools::ToolVersion{1, 22, 1})) {
    if (auto ok = add_checked(command, {"--cookies-from-browser", browser_spec(*source)}); !ok) {
      return std::unexpected(ok.error());
    }
  }
  if (!version || *version >= tools::ToolVersion{1, 27, 1}) command.args.push_back("--no-input");
  command.args.insert(command.args.end(), network->begin(), network->end());
  command.args.push_back("--");
  if (auto ok = check_web_address(address); !ok) return std::unexpected(ok.error());
  command.args.push_back(address);
  return command;
}

std::expected<YtDlpOutput, ToolError> run_ytdlp(const fs::path& exe, const std::vector<std::string>& args,
                                               const std::string& address, std::chrono::milliseconds limit) {
  const auto run = [&](const std::vector<std::string>& arguments) -> std::expected<std::string, ToolError> {
    auto command = ytdlp_command(exe, arguments, address);
    if (!command) return std::unexpected(command.error());
    return run_captured(*command, "yt-dlp", limit);
  };
  auto first = run(args);
  if (first) return YtDlpOutput{std::move(*first), false};
  const bool cookies = cookie_source() || has_any(args, {"--cookies", "--cookies-from-browser"});
  if (!cookies || describe(first.error()).find("Requested format is not available") == std::string::npos) {
    return std::unexpected(first.error());
  }
  auto retry_args = cut_cookie_args(args);
  retry_args.push_back("--no-cookies-from-browser");
  auto second = run(retry_args);
  if (second) return YtDlpOutput{std::move(*second), true};
  return std::unexpected(first.error());
}

namespace {
std::atomic<bool> others_allowed_flag{false};
}  // namespace

void set_other_js_runtimes_allowed(bool allowed) { others_allowed_flag = allowed; }
bool other_js_runtimes_allowed() { return others_allowed_flag; }

std::optional<JsRuntime> find_js_runtime(const std::vector<fs::path>& path_folders,
                                         const std::optional<fs::path>& home, bool others_allowed) {
  if (find_program(path_folders, "deno") || !others_allowed) return std::nullopt;
  if (auto node = find_program(path_folders, "node")) return JsRuntime{"node", *node};
  if (home) {
    struct Candidate {
      tools::ToolVersion version;
      bool parsed;
      std::string name;
      fs::path bin;
    };
    std::vector<Candidate> candidates;
    std::error_code ec;
    for (fs::directory_iterator it(*home / ".nvm" / "versions" / "node", ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      const auto version = tools::parse_version(name);
      candidates.push_back({version.value_or(tools::ToolVersion{}), version.has_value(), name, it->path() / "bin"});
    }
    // Newest version first; folders whose names are no version after them, by name.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
      if (a.parsed != b.parsed) return a.parsed;
      if (a.version != b.version) return a.version > b.version;
      return a.name > b.name;
    });
    std::vector<fs::path> folders;
    for (const auto& c : candidates) folders.push_back(c.bin);
    if (auto node = find_program(folders, "node")) return JsRuntime{"node", *node};
  }
  if (auto bun = find_program(path_folders, "bun")) return JsRuntime{"bun", *bun};
  return std::nullopt;
}

std::optional<CookieSource> cookie_source_from(std::string_view browser, std::string_view profile) {
  static constexpr std::string_view kBrowsers[] = {"edge",   "brave",   "opera",   "whale",   "chrome",
                                                   "safari", "firefox", "vivaldi", "chromium"};
  const std::string name = ascii::lower(ascii::trim(browser));
  if (std::find(std::begin(kBrowsers), std::end(kBrowsers), name) == std::end(kBrowsers)) return std::nullopt;
  CookieSource out{name, std::nullopt};
  const auto p = ascii::trim(profile);
  if (!p.empty()) out.profile = std::string(p);
  return out;
}

void set_cookie_source(std::optional<CookieSource> source) {
  auto& slot = cookie_slot();
  {
    std::shared_lock read(slot.mu);
    if (slot.value == source) return;
  }
  std::unique_lock write(slot.mu);
  slot.value = std::move(source);
}

std::optional<CookieSource> cookie_source() {
  auto& slot = cookie_slot();
  std::shared_lock read(slot.mu);
  return slot.value;
}

CookieFile::~CookieFile() {
  // The file sits alone in a scratch folder of its own; both go.
  std::error_code ec;
  fs::remove_all(path_.parent_path(), ec);
}

std::optional<std::string> cookie_file_text(const PageRequest& request, const std::string& address) {
  std::string content = "# Netscape HTTP Cookie File\n";
  if (!request.cookies.empty()) {
    for (const auto& c : request.cookies) {
      std::string_view domain = c.domain;
      while (domain.starts_with('.')) domain.remove_prefix(1);
      if (domain.empty() || c.name.empty() || domain.find_first_of(" /") != std::string_view::npos) continue;
      if (has_control(c.name) || has_control(c.value) || has_control(c.domain) || has_control(c.path)) continue;
      const std::string domain_field = c.host_only ? std::string(domain) : "." + std::string(domain);
      const std::string path = !c.path.empty() && c.path.starts_with('/') ? c.path : "/";
      std::uint64_t expiry = 0;
      if (c.expires && std::isfinite(*c.expires) && *c.expires >= 1) {
        expiry = *c.expires >= 18446744073709551615.0 ? UINT64_MAX : static_cast<std::uint64_t>(*c.expires);
      }
      content += domain_field + "\t" + (c.host_only ? "FALSE" : "TRUE") + "\t" + path + "\t" +
                 (c.secure ? "TRUE" : "FALSE") + "\t" + std::to_string(expiry) + "\t" + c.name + "\t" + c.value + "\n";
    }
    return content;
  }
  const auto header = ascii::trim(request.cookie_header);
  const auto page = url::Url::parse(address);
  if (header.empty() || !page || page->host().empty()) return std::nullopt;
  std::string domain(page->host());
  while (domain.ends_with('.')) domain.pop_back();
  const std::string lower = ascii::lower(domain);
  if (lower == "youtube.com" || lower.ends_with(".youtube.com")) {
    domain = "youtube.com";
  } else {
    for (std::string_view prefix : {"m.", "mobile."}) {
      if (domain.starts_with(prefix) && domain.substr(prefix.size()).find('.') != std::string::npos) {
        domain = domain.substr(prefix.size());
        break;
      }
    }
  }
  std::string_view rest = header;
  while (!rest.empty()) {
    const auto semi = rest.find(';');
    const auto part = ascii::trim(rest.substr(0, semi));
    rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
    const auto eq = part.find('=');
    if (eq == std::string_view::npos) continue;
    const auto name = part.substr(0, eq);
    const auto value = part.substr(eq + 1);
    if (has_control(domain) || has_control(name) || has_control(value)) continue;
    content += "." + domain + "\tTRUE\t/\tFALSE\t0\t" + std::string(name) + "\t" + std::string(value) + "\n";
  }
  return content;
}

std::expected<RequestExtras, ToolError> request_extras(const PageRequest& request, const std::string& address) {
  RequestExtras out;
  for (const auto& [flag, text] : {std::pair{"--referer", &request.referrer}, std::pair{"--user-agent", &request.user_agent}}) {
    const auto value = ascii::trim(*text);
    if (value.empty()) continue;
    if (!argument_is_safe(value)) return std::unexpected(ToolError::bad_argument());
    out.args.insert(out.args.end(), {flag, std::string(value)});
  }
  const auto content = cookie_file_text(request, address);
  if (!content) return out;
  static std::atomic<std::uint64_t> counter{0};
  // The cookies are a sign-in: they go into the private scratch folder, readable by us alone.
  auto folder = tools_temp::ScratchFolder::create("cookies");
  if (!folder) return std::unexpected(ToolError::start("yt-dlp", folder.error().code));
  const fs::path path = folder->path() / ("vorq-cookies-" + std::to_string(::getpid()) + "-" +
                                          std::to_string(counter++) + ".txt");
  if (auto written = tools_temp::write_new_file(path, *content); !written) {
    return std::unexpected(ToolError::start("yt-dlp", written.error().code));
  }
  // The folder now belongs to the file's guard, which removes both.
  out.cookie_file = std::make_unique<CookieFile>(path);
  out.args.insert(out.args.end(), {"--cookies", path.string()});
  (void)folder->release();
  return out;
}

}  // namespace proc
