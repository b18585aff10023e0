/*
 * Chooses one catalogue language from the browser's list and translates the page's fixed texts
 * into it. The result maps each English text to its translation and carries the language code and
 * the writing direction. Nothing is kept between calls, so each request is answered in its own
 * language.
 */
#include "app/remote/phone_texts.h"

#include <array>

#include "texts/ui_language.h"
#include "core/ascii.h"

namespace app {

namespace {

// The English texts of the page are the catalogue's keys.
constexpr std::array<std::string_view, 58> kPageTexts{
    "More", "Forget this device", "Pair with Zaro Download",
    "On the computer, open Options, then Remote, and click Pair a device. Enter the code it shows.", "Code",
    "This device's name", "Pair", "Address or magnet link", ".torrent file", "Choose a .torrent file", "Category", "When",
    "Add", "All", "Unfinished", "Finished", "No downloads here.", "Delete the file too", "Cancel", "Remove",
    "Wrong code. Tries left: {n}", "Wrong code. Show a new code in Zaro and try again.",
    "Zaro shows no code now. Click Pair a device there first.", "Wait a moment, then try again.",
    "Too many wrong codes from this device. Try again in {n} min, or show a new code in Zaro.",
    "Zaro does not answer. Check that it is running and on the same network.", "Zaro does not answer. Trying again...",
    "{size} free", "Automatic (by file type)", "Start now", "Wait in {queue}", "Stop", "Start", "Pause", "{done} of {size}",
    "Zaro could not do it.", "Remove {name} from the list?", "This file is too large to be a torrent.",
    "Added. Zaro is reading the torrent: it joins the list in a moment.", "Added.", "Zaro cannot download this address.",
    "This is not a torrent file.", "Zaro could not add it.", "Forget this device? It needs a new code to connect again.",
    "Queued", "Downloading", "Stopped", "Complete", "Error",
    // names of the built-in categories and queues
    "General", "Compressed", "Documents", "Music", "Programs", "Video", "Torrents", "Main download queue",
    "Synchronization queue"};

// Kept apart from the page texts because they are looked up in the catalogue under the context
// "unit".
constexpr std::array<std::string_view, 5> kUnits{"{n} KB", "{n} MB", "{n} GB", "{n} KB/sec", "{n} MB/sec"};

}  // namespace

remote::PageTexts phone_page_texts(std::string_view languages) {
  const auto& catalogue = i18n::catalogue();
  std::optional<intl::LanguageIndex> chosen;
  // Tags are tried from left to right until one is usable. For "pt-BR,pt;q=0.8,en" that is pt-BR,
  // then pt, then en; the weights are cut off unread, so only the order counts.
  while (!chosen && !languages.empty()) {
    const auto comma = languages.find(',');
    std::string_view piece = languages.substr(0, comma);
    // After the last piece the rest becomes empty, which ends the loop.
    languages = comma == std::string_view::npos ? std::string_view() : languages.substr(comma + 1);
    piece = ascii::trim(piece.substr(0, piece.find(';')));
    // An empty piece, as between the commas of "de,,en", is passed over rather than matched.
    if (piece.empty()) continue;
    if (const auto match = catalogue.match_locale(piece); match.usable) chosen = match.index;
  }
  const auto language = chosen.value_or(i18n::current_language());
  remote::PageTexts out;
  for (const auto text : kPageTexts) out.texts.emplace(text, catalogue.translate(language, text));
  // The prefix gives units keys of their own, such as "unit:{n} KB", apart from the plain page
  // texts.
  for (const auto unit : kUnits)
    out.texts.emplace("unit:" + std::string(unit), catalogue.translate_in_context(language, "unit", unit));
  out.lang = catalogue.language_code(language);
  out.rtl = catalogue.is_rtl(language);
  return out;
}

}  // namespace app
