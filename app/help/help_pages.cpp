/*
 * Turns a help reference into an address in two steps: the page name becomes an HTML file name,
 * then that file is looked for beside the program before a web address is built. The anchor is cut
 * off first and put back last, so neither the file check nor the encoding touches it.
 */
#include "app/help/help_pages.h"

#include "core/url.h"

#include <array>
#include <system_error>

namespace help {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 21> kSiteLanguages = {
    "es", "pt-br", "pt", "fr", "de", "ru", "ar", "zh-hans", "ja", "ko", "tr",
    "it", "id", "vi", "hi", "fa", "pl", "uk", "nl", "th", "bn"};

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view listed(std::string_view code) {
  for (const std::string_view entry : kSiteLanguages) {
    // Returns the table's own entry, not `code`, which may view a local string of the caller.
    if (entry == code) return entry;
  }
  return {};
}

// "file://" and the absolute path with every byte outside the path characters as %XX.
std::string file_address(const fs::path& file) {
  return "file://" + url::percent_encode(file.string(), "/!$&'()*+,;=:@");
}

}  // namespace

std::string site_base() { return ZD_HELP_SITE; }

std::string_view site_language(std::string_view language) {
  const std::string lower = ascii_lower(language);
  // The whole code goes first so that "pt-BR" gives "pt-br" and not "pt"; "de_AT" falls back to
  // "de", and "zh-TW" gives nothing because "zh" isn't listed.
  if (const auto whole = listed(lower); !whole.empty()) return whole;
  const auto cut = lower.find_first_of("_-");
  if (cut == std::string::npos) return {};
  return listed(std::string_view(lower).substr(0, cut));
}

std::string help_page_location(std::string_view reference, std::string_view language,
                               const std::optional<fs::path>& program_folder) {
  const auto hash = reference.find('#');
  const std::string anchor = hash == std::string_view::npos ? std::string() : std::string(reference.substr(hash));
  const std::string_view page = reference.substr(0, hash);
  std::string file;
  if (page.empty() || page == "README.md") {
    file = "index.html";
  } else {
    std::string_view stem = page;
    if (stem.size() >= 3 && stem.ends_with(".md")) stem.remove_suffix(3);
    file = std::string(stem) + ".html";
  }
  if (program_folder && !program_folder->empty()) {
    const fs::path folder = *program_folder / "help";
    std::error_code ec;
    // Both files must exist; a page missing from the local folder is opened on the web site
    // instead.
    if (fs::is_regular_file(folder / "index.html", ec) && fs::is_regular_file(folder / file, ec)) {
      return file_address(fs::absolute(folder / file, ec)) + anchor;
    }
  }
  std::string path;
  if (page.empty()) {
    path = "/";
  } else if (page == "README.md") {
    path = "/help/";
  } else {
    path = "/help/" + file;
  }
  const std::string_view segment = site_language(language);
  // "queues.md#x" in "pt-BR" gives the site's base, then "/pt-br/help/queues.html#x".
  return site_base() + (segment.empty() ? std::string() : "/" + std::string(segment)) + path + anchor;
}

std::string help_page_location(std::string_view reference, std::string_view language) {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  std::optional<fs::path> folder;
  // If the link can't be read, the folder stays empty and the web address is used.
  if (!ec && self.has_parent_path()) folder = self.parent_path();
  return help_page_location(reference, language, folder);
}

}  // namespace help
