#pragma once
// The Options window's working state: the settings as they were when the window opened, the copy
// its pages edit in place, the page shown and the numbers as typed (read back on OK). Pages of
// other folders keep what they need between frames in `page_texts`, under keys of their own; the
// headed tables keep their selection and scroll in `tables`. UI thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/categories/category_form.h"
#include "settings/settings.h"
#include "engine/transfer/learned_limit.h"
#include "remote/remote_server.h"
#include "ui/controls/row_list_state.h"

namespace app {

// The pages in their numbering: the page keys open them, the tab strip shows them in two rows.
enum class OptionsPage : std::size_t {
  general, types, saveto, downloads, connection, proxy, logins, accounts, sounds, regional, archives, remote,
};
inline constexpr std::size_t kOptionsPages = 12;

// One line of the browser integration test: its sentence (translated), whether the condition
// holds, and the help page's anchor for a failure that has a remedy ("options", "not-installed").
struct BrowserCheck {
  std::string text;
  bool ok = false;
  std::optional<std::string> fix;
  bool operator==(const BrowserCheck&) const = default;
};

// What a sub-dialog keeps beyond a text and a flag: a form of its own type (the DNS form, an
// exception being edited, the account editor), made by the page that opens the dialog.
struct SubDialogState {
  virtual ~SubDialogState() = default;
};

// The one small dialog a page opened over the window ("opt-keys", "opt-panels"...): its id and
// the values it edits until its OK writes them into the working settings.
struct OptionsSubDialog {
  std::string id;
  std::string text;
  bool flag = false;
  std::shared_ptr<SubDialogState> state;
  std::vector<BrowserCheck> checks;  // "opt-test": the rows it shows
  std::uint64_t generation = 0;        // "opt-test": the set-up run its rows were read after
};

struct OptionsForm {
  settings::Settings opened{};   // unchanged: the base of the merge on OK
  settings::Settings working{};  // what the pages edit
  std::size_t page = 0;          // 0-11, numbered as OptionsPage
  std::string connections_text;
  std::string quota_mb_text;
  std::string quota_hours_text;
  std::string capture_min_text;
  std::size_t selected_category = 0;  // the Save to page's choice: 0 General, then model::category_list()
  std::string folder_text;          // the folder typed for it, ending in "/"
  std::optional<std::filesystem::path> seven_zip;  // looked for once, when the window opens
  bool portable = false;  // the data folder is the portable one beside the program (found at opening)
  std::optional<OptionsSubDialog> sub_dialog;  // while one is open, OK, Enter and Escape leave the window be
  std::map<std::string, std::string, std::less<>> page_texts;
  std::string port_text;  // the remote-control port as typed
  std::vector<hosts::LearnedLimit> learned_limits;  // the engine's, by host, taken at opening
  // The Save to page's category editor, and its question before the built-in categories are
  // brought back; while either is open, OK, Enter and Escape leave the window be.
  std::optional<categories::CategoryForm> category_edit;
  bool restore_asked = false;
  // The remote-control settings "Pair a device" handed to the running service before OK; the
  // App's settings take over again when the window closes.
  std::optional<remote::RemoteSettings> remote_preview;
  winui::RowListState browser_list{};  // the first page's browsers
  winui::RowListState sound_list{};    // the sound events
  // The headed tables of the pages by their ids ("opt-logins"...).
  std::map<std::string, winui::RowListState, std::less<>> tables;
  // The browsers yt-dlp can read cookies from for this user (their keys), found at opening, and
  // the one the Sites Logins page's list shows.
  std::vector<std::string> cookie_browsers;
  std::size_t cookie_browser = 0;
};

}  // namespace app
