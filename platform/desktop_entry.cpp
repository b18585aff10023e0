/*
 * Builds the text of the two desktop entries in memory and reads the command back out of an entry
 * file. Both builders start from one shared set of keys, add their own and serialise the result.
 * Escaping has two layers: exec_argument escapes for the Exec syntax, then GLib escapes
 * backslashes for the key file; exec_words undoes them in reverse order.
 */
#include "platform/desktop_entry.h"

#include "platform/internal/key_file.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using internal::KeyFile;

constexpr const char* kGroup = G_KEY_FILE_DESKTOP_GROUP;

// The keys both entries share, then `exec` and the caller's own keys.
KeyFile entry_base(const std::string& exec) {
  KeyFile file(g_key_file_new());
  g_key_file_set_string(file.get(), kGroup, "Type", "Application");
  g_key_file_set_string(file.get(), kGroup, "Name", "Zaro Download");
  g_key_file_set_string(file.get(), kGroup, "GenericName", "Download Manager");
  g_key_file_set_string(file.get(), kGroup, "Comment", "Download files, torrents and videos");
  g_key_file_set_string(file.get(), kGroup, "Exec", exec.c_str());
  g_key_file_set_string(file.get(), kGroup, "Icon", "zarodownload");
  g_key_file_set_boolean(file.get(), kGroup, "Terminal", FALSE);
  return file;
}

std::string text_of(const KeyFile& file) {
  gsize length = 0;
  gchar* data = g_key_file_to_data(file.get(), &length, nullptr);
  std::string out(data, length);
  g_free(data);
  return out;
}

}  // namespace

std::string exec_argument(std::string_view argument) {
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  // An empty argument is quoted too, or it would vanish from the command line. A percent sign
  // alone asks for no quotes: 100% becomes 100%%, while a$b c becomes "a\$b c".
  const bool quote = argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
  std::string out = quote ? "\"" : "";
  for (const char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return quote ? out + "\"" : out;
}

std::string launcher_entry(const fs::path& program, const std::vector<EntryTranslation>& translations) {
  // The field code is added after the quoting, since exec_argument would double its percent sign
  // and make it literal.
  auto file = entry_base(exec_argument(program.string()) + " %u");
  for (const EntryTranslation& t : translations) {
    g_key_file_set_locale_string(file.get(), kGroup, "GenericName", t.locale.c_str(), t.generic_name.c_str());
    g_key_file_set_locale_string(file.get(), kGroup, "Comment", t.locale.c_str(), t.comment.c_str());
  }
  g_key_file_set_string(file.get(), kGroup, "Categories", "Network;FileTransfer;P2P;");
  std::string types;
  for (const auto type : kHandledTypes) types += std::string(type) + ";";
  g_key_file_set_string(file.get(), kGroup, "MimeType", types.c_str());
  g_key_file_set_boolean(file.get(), kGroup, "StartupNotify", FALSE);
  return text_of(file);
}

std::string autostart_entry(const fs::path& program) {
  auto file = entry_base(exec_argument(program.string()) + " --startup");
  g_key_file_set_boolean(file.get(), kGroup, "NoDisplay", TRUE);
  return text_of(file);
}

std::optional<std::vector<std::string>> exec_words(const fs::path& entry_file) {
  KeyFile file(g_key_file_new());
  if (!g_key_file_load_from_file(file.get(), entry_file.c_str(), G_KEY_FILE_NONE, nullptr)) return std::nullopt;
  gchar* exec = g_key_file_get_string(file.get(), kGroup, "Exec", nullptr);
  if (!exec) return std::nullopt;
  // The Exec quoting is the shell's double-quote subset, which the shell parser reads.
  gchar** argv = nullptr;
  // Fails on unbalanced quotes and on a value without words, so a returned list is never empty. On
  // failure argv stays unset and needs no freeing.
  const bool parsed = g_shell_parse_argv(exec, nullptr, &argv, nullptr);
  g_free(exec);
  if (!parsed) return std::nullopt;
  std::vector<std::string> words;
  for (gchar** word = argv; *word; ++word) {
    std::string text(*word);
    // Searching on from at + 1 steps past the percent sign just kept, so %%%% gives %% and not %.
    // A single %u stays as it is.
    for (auto at = text.find("%%"); at != std::string::npos; at = text.find("%%", at + 1)) text.erase(at, 1);
    words.push_back(std::move(text));
  }
  g_strfreev(argv);
  return words;
}

std::optional<fs::path> front_program() {
  std::error_code ec;
  const fs::path running = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  // Whether that file exists is not checked here.
  return running.parent_path() / "zarodownload";
}

}  // namespace platform
