/*
 * Finds a browser's display name from a program path or desktop file id, extracts the program from
 * a command line, and works out where native-messaging manifests lie and which host they name. The
 * display name joins the tables: the program and desktop-file rows yield one, and by_name turns it
 * into a family. The result of program_from_command can be given to name_for_program. Lookups scan
 * linearly and stop at the first match. The names returned are views of string literals, so they
 * outlive the text that was searched.
 */
#include "ipc/browser_table.h"

#include "core/json_value.h"
#include "core/utf8.h"
#include "ipc/internal/read_file.h"
#include "ipc/internal/text.h"
#include "core/utf8.h"

#include <clocale>
#include <locale.h>
#include <wctype.h>

namespace browsers {

using ipc::internal::trim_white_space;

// A row's position is its rank in sorted browser lists, so a row inserted here shifts those after
// it. The names must stay spelled as in the other tables, because by_name compares them byte for
// byte.
const std::array<BrowserInfo, 14> BROWSERS = {{
    {"Google Chrome", BrowserFamily::Chromium},
    {"Chromium", BrowserFamily::Chromium},
    {"Microsoft Edge", BrowserFamily::Chromium},
    {"Brave", BrowserFamily::Chromium},
    {"Vivaldi", BrowserFamily::Chromium},
    {"Opera", BrowserFamily::Chromium},
    {"Helium", BrowserFamily::Chromium},
    {"Thorium", BrowserFamily::Chromium},
    {"Arc", BrowserFamily::Chromium},
    {"Mozilla Firefox", BrowserFamily::Firefox},
    {"Zen Browser", BrowserFamily::Firefox},
    {"LibreWolf", BrowserFamily::Firefox},
    {"Floorp", BrowserFamily::Firefox},
    {"Waterfox", BrowserFamily::Firefox},
}};

// The packages' launcher names first, then the binaries inside their installation folders.
const std::array<ProgramRow, 34> PROGRAMS = {{
    {"chrome", "/google/chrome/", "Google Chrome"},
    {"chrome", "/imput/helium/", "Helium"},
    {"chrome", "/chromium/", "Chromium"},
    {"google-chrome", "", "Google Chrome"},
    {"google-chrome-stable", "", "Google Chrome"},
    {"google-chrome-beta", "", "Google Chrome"},
    {"google-chrome-unstable", "", "Google Chrome"},
    {"chromium", "", "Chromium"},
    {"chromium-browser", "", "Chromium"},
    {"microsoft-edge", "", "Microsoft Edge"},
    {"microsoft-edge-stable", "", "Microsoft Edge"},
    {"microsoft-edge-beta", "", "Microsoft Edge"},
    {"msedge", "", "Microsoft Edge"},
    {"brave-browser", "", "Brave"},
    {"brave-browser-stable", "", "Brave"},
    {"brave", "", "Brave"},
    {"vivaldi", "", "Vivaldi"},
    {"vivaldi-stable", "", "Vivaldi"},
    {"vivaldi-bin", "", "Vivaldi"},
    {"opera", "", "Opera"},
    {"thorium-browser", "", "Thorium"},
    {"thorium", "", "Thorium"},
    {"helium", "", "Helium"},
    {"helium-browser", "", "Helium"},
    {"firefox", "", "Mozilla Firefox"},
    {"firefox-esr", "", "Mozilla Firefox"},
    {"firefox-bin", "", "Mozilla Firefox"},
    {"zen", "", "Zen Browser"},
    {"zen-browser", "", "Zen Browser"},
    {"zen-bin", "", "Zen Browser"},
    {"librewolf", "", "LibreWolf"},
    {"floorp", "", "Floorp"},
    {"waterfox", "", "Waterfox"},
    {"waterfox-bin", "", "Waterfox"},
}};

// Ids keep their letter case, since name_for_desktop_file compares without lowering:
// com.google.Chrome.desktop matches, com.google.chrome.desktop does not.
const std::array<DesktopRow, 24> DESKTOP_FILES = {{
    {"google-chrome.desktop", "Google Chrome"},
    {"google-chrome-beta.desktop", "Google Chrome"},
    {"com.google.Chrome.desktop", "Google Chrome"},
    {"chromium.desktop", "Chromium"},
    {"chromium-browser.desktop", "Chromium"},
    {"org.chromium.Chromium.desktop", "Chromium"},
    {"microsoft-edge.desktop", "Microsoft Edge"},
    {"com.microsoft.Edge.desktop", "Microsoft Edge"},
    {"brave-browser.desktop", "Brave"},
    {"com.brave.Browser.desktop", "Brave"},
    {"vivaldi-stable.desktop", "Vivaldi"},
    {"opera.desktop", "Opera"},
    {"thorium-browser.desktop", "Thorium"},
    {"helium.desktop", "Helium"},
    {"firefox.desktop", "Mozilla Firefox"},
    {"firefox-esr.desktop", "Mozilla Firefox"},
    {"org.mozilla.firefox.desktop", "Mozilla Firefox"},
    {"zen.desktop", "Zen Browser"},
    {"app.zen_browser.zen.desktop", "Zen Browser"},
    {"librewolf.desktop", "LibreWolf"},
    {"io.gitlab.librewolf-community.desktop", "LibreWolf"},
    {"floorp.desktop", "Floorp"},
    {"one.ablaze.floorp.desktop", "Floorp"},
    {"waterfox.desktop", "Waterfox"},
}};

namespace {

// Lower case by Unicode's simple case mapping (glibc's tables in C.UTF-8).
std::string unicode_lower(std::string_view text) {
  // Made once and kept for the life of the process. If it cannot be made, the loop lowers A to Z
  // only and copies other bytes unchanged. The variable does not hide the utf8 namespace, as
  // variables are ignored when looking up a name before ::.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t n = c < 0x80 ? 1 : utf8::sequence_length(text, i);
    // A length of 0 or 1 also ends up here: the single byte is handled and the scan moves on by
    // one, so the loop cannot stall.
    if (n <= 1 || utf8 == locale_t{}) {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for four. É
    // is C3 89: 0xC3 & 0x1F is 3, then 3 << 6 | 9 is 0xC9, which lowers to 0xE9 and is written as
    // C3 A9.
    std::uint32_t cp = c & (0xFF >> (n + 1));
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    cp = static_cast<std::uint32_t>(towlower_l(static_cast<wint_t>(cp), utf8));
    utf8::append(out, static_cast<char32_t>(cp));
    i += n;
  }
  return out;
}

bool is_env_assignment(std::string_view word) {
  const std::size_t eq = word.find('=');
  return eq != std::string_view::npos && eq > 0;
}

}  // namespace

std::optional<BrowserInfo> by_name(std::string_view name) {
  for (const auto& b : BROWSERS) {
    if (b.name == name) return b;
  }
  return std::nullopt;
}

// The whole path is lowered because a row's fragment is searched in all of it.
// /opt/google/chrome/chrome gives the file chrome and contains /google/chrome/, so the first row
// wins; a bare chrome has no folder and matches none of the chrome rows.
std::optional<std::string_view> name_for_program(std::string_view program_path) {
  const std::string lower = unicode_lower(program_path);
  const std::size_t sep = lower.find_last_of("/\\");
  const std::string_view file = sep == std::string::npos ? std::string_view(lower) : std::string_view(lower).substr(sep + 1);
  for (const auto& row : PROGRAMS) {
    if (file != row.program) continue;
    if (row.fragment.empty() || lower.find(row.fragment) != std::string::npos) return row.name;
  }
  return std::nullopt;
}

std::optional<std::string_view> name_for_desktop_file(std::string_view desktop_id) {
  const std::size_t slash = desktop_id.rfind('/');
  if (slash != std::string_view::npos) desktop_id.remove_prefix(slash + 1);
  for (const auto& row : DESKTOP_FILES) {
    if (row.desktop_id == desktop_id) return row.name;
  }
  return std::nullopt;
}

// Strips one leading word per round until a program is left. From env LANG=C "/opt/My App/run" %U
// it drops env, then LANG=C, and returns /opt/My App/run without the quotes.
std::optional<std::string> program_from_command(std::string_view command) {
  std::string_view rest = trim_white_space(command);
  for (;;) {
    if (rest.starts_with('"')) {
      rest.remove_prefix(1);
      const std::size_t close = rest.find('"');
      // Without a closing quote, close is npos and substr takes the rest of the line.
      const std::string_view program = trim_white_space(rest.substr(0, close));
      if (program.empty()) return std::nullopt;
      return std::string(program);
    }
    const std::size_t end = rest.find_first_of(" \t");
    const std::string_view word = rest.substr(0, end);
    if (word.empty()) return std::nullopt;
    // An assignment is skipped only if something follows it; as the last word, a=b is returned as
    // the program. A lone env yields nothing.
    if (word == "env" || (is_env_assignment(word) && end != std::string_view::npos)) {
      if (end == std::string_view::npos) return std::nullopt;
      rest = trim_white_space(rest.substr(end));
      continue;
    }
    return std::string(word);
  }
}

bool not_internet_explorer(std::string_view program_path) {
  return !unicode_lower(program_path).ends_with("iexplore.exe");
}

std::optional<std::filesystem::path> manifest_host_path(const std::filesystem::path& manifest) {
  const auto bytes = ipc::internal::read_file(manifest);
  if (!bytes) return std::nullopt;
  const auto parsed = json::parse(*bytes);
  if (!parsed) return std::nullopt;
  const json::Value* path = parsed->find("path");
  if (path == nullptr || path->as_string() == nullptr) return std::nullopt;
  const std::string_view text = trim_white_space(*path->as_string());
  if (text.empty()) return std::nullopt;
  std::filesystem::path host(text);
  // /etc/x/app.json naming bin/host gives /etc/x/bin/host. A manifest passed as a bare file name
  // has no folder to add, so the host stays relative. Whether the host exists is not checked.
  if (host.is_absolute() || !manifest.has_parent_path()) return host;
  return manifest.parent_path() / host;
}

// Only builds the paths, so a folder may not exist. Firefox's lies under home, the others under
// config_home.
std::vector<ManifestFolder> manifest_folders(const std::filesystem::path& home,
                                             const std::filesystem::path& config_home) {
  return {
      {"Google Chrome", config_home / "google-chrome" / "NativeMessagingHosts"},
      {"Chromium", config_home / "chromium" / "NativeMessagingHosts"},
      {"Microsoft Edge", config_home / "microsoft-edge" / "NativeMessagingHosts"},
      {"Brave", config_home / "BraveSoftware" / "Brave-Browser" / "NativeMessagingHosts"},
      {"Mozilla Firefox", home / ".mozilla" / "native-messaging-hosts"},
  };
}

std::vector<ManifestFolder> system_manifest_folders() {
  return {
      {"Google Chrome", "/etc/opt/chrome/native-messaging-hosts"},
      {"Chromium", "/etc/chromium/native-messaging-hosts"},
      {"Microsoft Edge", "/etc/opt/edge/native-messaging-hosts"},
      {"Mozilla Firefox", "/usr/lib/mozilla/native-messaging-hosts"},
  };
}

}  // namespace browsers
