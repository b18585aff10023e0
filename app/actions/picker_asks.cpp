/*
 * Queues requests for file pickers in app.slots->picker_asks; nothing is opened or read here. Each
 * request carries a key by which its answer is later matched to the step that uses it, so a key
 * changed here must change there too.
 */
#include "app/actions/picker_asks.h"
#include "app/slots/window_slots.h"

namespace app {

namespace {

// A filter of a picker the window opens, named in words: `name` stays English here and is translated
// there. A format's own name ("TXT") is written as it is.
std::pair<std::string, std::vector<std::string>> picker_filter(std::string_view name, std::vector<std::string> extensions) {
  // The extensions are taken by value and moved into the pair; they are written without a dot.
  return {std::string(name), std::move(extensions)};
}

}  // namespace

void pick_export_file(App& app, bool vu2) {
  // The chosen form goes into the key as well as the name and filter, because the answer comes
  // after the flag is gone: vu2 true gives "app-export-vu2", "downloads.vu2" and the filter "VU2".
  app.slots->picker_asks.push_back(PickerAsk{.key = vu2 ? "app-export-vu2" : "app-export-txt",
                                      .kind = PickerAsk::Kind::save_file,
                                      .title = "Export",
                                      .proposed_name = vu2 ? "downloads.vu2" : "downloads.txt",
                                      .filters = {{vu2 ? "VU2" : "TXT", {vu2 ? "vu2" : "txt"}}}});
}

void pick_import_file(App& app, bool vu2) {
  // Both forms share one key, unlike Export, so the key doesn't tell which filter was offered.
  PickerAsk ask{.key = "app-import", .kind = PickerAsk::Kind::open_file, .title = "Import"};
  if (vu2) {
    ask.filters.push_back({"VU2", {"vu2"}});
  } else {
    ask.filters.push_back(picker_filter("Lists of addresses", {"txt", "htm", "html", "csv"}));
  }
  // Added last in both forms, after the specific filter; it names no extensions.
  ask.filters.push_back(picker_filter("All files", {}));
  app.slots->picker_asks.push_back(std::move(ask));
}

void pick_torrent_file(App& app) {
  app.slots->picker_asks.push_back(PickerAsk{.key = "app-torrent-file",
                                      .kind = PickerAsk::Kind::open_file,
                                      .title = "Open torrent file",
                                      .filters = {picker_filter("Torrent files", {"torrent"})}});
}

void pick_theme_file(App& app) {
  app.slots->picker_asks.push_back(PickerAsk{.key = "app-theme-file",
                                      .kind = PickerAsk::Kind::open_file,
                                      .title = "Add a theme file",
                                      .filters = {picker_filter("Themes and colour schemes", {"toml", "json", "yaml", "yml"}),
                                                  picker_filter("All files", {})}});
}

}  // namespace app
