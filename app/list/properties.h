#pragma once
// The File Properties window's App side: its working copy filled from a download, the check of a
// typed address, the result of OK, and the result applied to the download. UI thread.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "core/url.h"

namespace app {

// The working copy from the download: its address, description, referring page, sign-in and
// whether it goes around the debrid services.
void fill_properties(const ListEntry& entry, PropertiesWindow& window);

// What a confirmed window hands back.
struct PropertiesResult {
  std::uint64_t id = 0;
  std::string description{};                                 // as typed
  std::optional<std::string> referer{};                      // trimmed; none when empty
  std::optional<std::pair<std::string, std::string>> login{};  // none without a user name
  std::optional<url::Url> url{};                             // none when unchanged or not editable
  std::optional<std::filesystem::path> move_to{};            // the folder to move the file into
  std::optional<bool> direct{};                              // none when unchanged
};

// Neither complete nor running: only then are the address and the sign-in edited.
[[nodiscard]] bool properties_editable(const ListEntry& entry);

// Move is offered for a download that is not running and is either complete or has not
// downloaded anything yet.
[[nodiscard]] bool properties_movable(const ListEntry& entry);

// OK: the result, or none with `window.error` set when an editable address is no http(s) or
// ftp(s) address.
[[nodiscard]] std::optional<PropertiesResult> confirm_properties(const ListEntry& entry, PropertiesWindow& window);

// The result taken over by its download (gone since: nothing); the list is saved. A chosen folder
// moves the file there under its name (a finished file on a worker thread).
void apply_properties(App& app, const PropertiesResult& result);

}  // namespace app
