#pragma once
// The command lines of yt-dlp and gallery-dl runs: the caller's arguments (refused when one holds a
// line break or NUL) inside the fixed options (no user configuration, no input, no self-update,
// UTF-8 text), the browser cookie choice, the JavaScript runtime, the network route, and "--"
// before the address, so an address that begins with '-' stays an address.

#include "tools/process/command.h"
#include "tools/process/tool_error.h"
#include "tools/registry/tool_kind.h"

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace proc {

// The tools get only absolute web addresses, after "--": a text beginning with '-', a local file or
// another scheme is refused (NotWeb), a line break or NUL too (BadArgument).
[[nodiscard]] std::expected<void, ToolError> check_web_address(const std::string& address);

[[nodiscard]] std::expected<Command, ToolError> ytdlp_command(const std::filesystem::path& exe,
                                                              const std::vector<std::string>& args,
                                                              const std::string& address);
[[nodiscard]] std::expected<Command, ToolError> ytdlp_download_command(const std::filesystem::path& exe,
                                                                       const std::vector<std::string>& args,
                                                                       const std::filesystem::path& info_file);
[[nodiscard]] std::expected<Command, ToolError> gallery_dl_command(const tools::Installed& gallery_dl,
                                                                   const std::vector<std::string>& args,
                                                                   const std::string& address);

// A yt-dlp information run; one more run without cookies when the first failed with "Requested
// format is not available" while cookies were in use (the flag says so). The first error stands
// when the second run fails too.
struct YtDlpOutput {
  std::string output;
  bool without_cookies = false;
};
[[nodiscard]] std::expected<YtDlpOutput, ToolError> run_ytdlp(const std::filesystem::path& exe,
                                                              const std::vector<std::string>& args,
                                                              const std::string& address,
                                                              std::chrono::milliseconds limit);

// The JavaScript runtime yt-dlp is told about: nothing when deno is on PATH (yt-dlp finds it and
// runs its scripts without file or network access). Only when the user allowed the others (they
// run a site's scripts without such limits): node on PATH, else the newest node under
// ~/.nvm/versions/node (by version, v20.10.0 before v9.11.2), else bun on PATH. {kind, program}.
struct JsRuntime {
  std::string kind;
  std::filesystem::path program;
  bool operator==(const JsRuntime&) const = default;
};
[[nodiscard]] std::optional<JsRuntime> find_js_runtime(const std::vector<std::filesystem::path>& path_folders,
                                                       const std::optional<std::filesystem::path>& home,
                                                       bool others_allowed);
// Whether node and bun may run yt-dlp's scripts (off unless the user turns it on); process-wide.
void set_other_js_runtimes_allowed(bool allowed);
[[nodiscard]] bool other_js_runtimes_allowed();

// The browser yt-dlp and gallery-dl read cookies from (settings' browser and profile texts), as
// their "--cookies-from-browser BROWSER[:PROFILE]"; the cookies a page handed over win.
struct CookieSource {
  std::string browser;
  std::optional<std::string> profile;
  bool operator==(const CookieSource&) const = default;
};
[[nodiscard]] std::optional<CookieSource> cookie_source_from(std::string_view browser, std::string_view profile);
void set_cookie_source(std::optional<CookieSource> source);
[[nodiscard]] std::optional<CookieSource> cookie_source();

// A page's own request details for a tool run.
struct BrowserCookie {
  std::string name, value, domain, path;
  bool host_only = false;
  bool secure = false;
  std::optional<double> expires;
};
struct PageRequest {
  std::vector<BrowserCookie> cookies;
  std::string referrer;
  std::string user_agent;
  std::string cookie_header;
};
// A cookie file alone in a private scratch folder (0700 folder, 0600 file, made
// O_EXCL|O_NOFOLLOW); both deleted with the value.
class CookieFile {
 public:
  explicit CookieFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~CookieFile();
  CookieFile(const CookieFile&) = delete;
  CookieFile& operator=(const CookieFile&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};
struct RequestExtras {
  std::vector<std::string> args;
  std::unique_ptr<CookieFile> cookie_file;
};
[[nodiscard]] std::expected<RequestExtras, ToolError> request_extras(const PageRequest& request,
                                                                     const std::string& address);
// The Netscape cookie file text for the request; nothing when it carries no cookies.
[[nodiscard]] std::optional<std::string> cookie_file_text(const PageRequest& request, const std::string& address);

}  // namespace proc
