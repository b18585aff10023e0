#include "platform/drop_links.h"

#include <glib.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <memory>
#include <span>

namespace platform {
namespace {

constexpr std::array<std::string_view, 5> kLinkPrefixes{"http://", "https://", "ftp://", "ftps://", "magnet:"};

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (g_ascii_tolower(a[i]) != g_ascii_tolower(b[i])) return false;
  }
  return true;
}

bool is_link(std::string_view word) {
  for (const std::string_view prefix : kLinkPrefixes) {
    if (word.size() >= prefix.size() && ascii_iequal(word.substr(0, prefix.size()), prefix)) return true;
  }
  return false;
}

// The word with every one of `marks` taken off its front (or its end), again and again.
std::string_view strip_marks(std::string_view word, std::span<const std::string_view> marks, bool front) {
  for (bool more = true; more;) {
    more = false;
    for (const std::string_view mark : marks) {
      if (front ? word.starts_with(mark) : word.ends_with(mark)) {
        if (front) {
          word.remove_prefix(mark.size());
        } else {
          word.remove_suffix(mark.size());
        }
        more = true;
      }
    }
  }
  return word;
}

// A word without the marks a text puts around a link: opening brackets and quotes before it, the
// rest of the word from a quote, an angle bracket or a backquote on (a closing quote, or HTML after
// it), and closing brackets and the sentence's punctuation at its end, as the addresses of a pasted
// text are read.
std::string_view without_marks(std::string_view word) {
  static constexpr std::string_view kOpening[] = {"(", "[", "{", "<", "\"", "'", "`", "\u201C", "\u2018"};
  static constexpr std::string_view kClosing[] = {")", "]", "}", ";", ",", ".", "\u201D", "\u2019"};
  word = strip_marks(word, kOpening, true);
  return strip_marks(word.substr(0, word.find_first_of("\"'<>`")), kClosing, false);
}

// The lines of a URI list without their line ends; CR LF is the rule, a lone LF is taken too.
std::vector<std::string_view> list_lines(std::string_view list) {
  std::vector<std::string_view> lines;
  while (!list.empty()) {
    const std::size_t end = list.find('\n');
    std::string_view line = list.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return lines;
}

// A text may come with its terminating NUL; what follows one is not text.
std::string_view up_to_nul(std::string_view data) { return data.substr(0, data.find('\0')); }

}  // namespace

std::optional<DropType> pick_drop_type(std::span<const std::string> offered) {
  std::optional<DropType> best;
  for (const std::string& name : offered) {
    std::optional<DropType> type;
    if (name == "text/uri-list") {
      type = DropType::uri_list;
    } else if (name == "UTF8_STRING" || ascii_iequal(name, "text/plain;charset=utf-8")) {
      type = DropType::utf8_text;
    } else if (name == "text/plain" || name == "STRING" || name == "TEXT") {
      type = DropType::plain_text;
    }
    if (type && (!best || *type < *best)) best = type;
  }
  return best;
}

std::string drop_type_name(DropType type, std::span<const std::string> offered) {
  for (const std::string& name : offered) {
    if (pick_drop_type(std::span<const std::string>(&name, 1)) == type) return name;
  }
  return {};
}

std::vector<std::string> links_in_text(std::string_view text) {
  std::vector<std::string> links;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  std::int32_t word_start = -1;
  const auto end_word = [&](std::int32_t at) {
    if (word_start < 0) return;
    const std::string_view word = without_marks(
        text.substr(static_cast<std::size_t>(word_start), static_cast<std::size_t>(at - word_start)));
    if (is_link(word)) links.emplace_back(word);
    word_start = -1;
  };
  while (i < length) {
    const std::int32_t at = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    // An ill-formed byte is part of a word, as a replacement character would be.
    if (c >= 0 && u_isUWhiteSpace(c)) {
      end_word(at);
    } else if (word_start < 0) {
      word_start = at;
    }
  }
  end_word(length);
  return links;
}

std::vector<std::string> items_of_uri_list(std::string_view list) {
  std::vector<std::string> links;
  std::vector<std::string> files;
  for (std::string_view line : list_lines(up_to_nul(list))) {
    // Surrounding blanks are not part of a URI (some sources pad the list).
    while (!line.empty() && g_ascii_isspace(line.front())) line.remove_prefix(1);
    while (!line.empty() && g_ascii_isspace(line.back())) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (is_link(line)) {
      links.emplace_back(line);
      continue;
    }
    const std::string uri(line);
    gchar* host_name = nullptr;
    std::unique_ptr<gchar, decltype(&g_free)> path(g_filename_from_uri(uri.c_str(), &host_name, nullptr), g_free);
    std::unique_ptr<gchar, decltype(&g_free)> host(host_name, g_free);
    // Only a file of this machine is one we can open.
    const bool here = !host || std::string_view(host.get()) == "localhost" ||
                      std::string_view(host.get()) == g_get_host_name();
    if (path && here) files.emplace_back(path.get());
  }
  return links.empty() ? files : links;
}

std::vector<std::string> dropped_items(DropType type, std::string_view data) {
  if (type == DropType::uri_list) return items_of_uri_list(data);
  return links_in_text(up_to_nul(data));
}

}  // namespace platform
