#pragma once
// The per-server exception dialog ("opt-exception") over the connections page: a server and the
// connections a download from it opens, from 1 to the ceiling (32, or 128 with many
// connections). OK replaces the edited exception or adds a new one; no check for a server listed
// twice. UI thread, inside the Options window's frame.
#include <cstddef>
#include <optional>
#include <string>

#include "windows/options/option_pages.h"

namespace options {

struct ExceptionEdit : app::SubDialogState {
  std::optional<std::size_t> index;  // none: a new exception
  std::string server;
  std::string count;  // the connections as typed
  std::uint32_t ceiling = 32;
};

// The dialog over `form` for a new exception (none) or the one at `index`.
void open_exception_editor(app::OptionsForm& form, std::optional<std::size_t> index);

// The page took the exception at `removed` out: an open dialog keeps editing the one it was opened on.
void exception_removed(app::OptionsForm& form, std::size_t removed);

int exception_body(dialog::BodyContext& b, app::OptionsSubDialog& edited);
// The count read as typed (1 when it is no number), limited to 1 .. ceiling; the server trimmed.
// An index past the list's end adds the exception at its end.
void apply_exception(const app::OptionsSubDialog& edited, settings::Settings& working);
// Whether the dialog edits an exception of the list (none: it adds one).
[[nodiscard]] bool exception_edits(const app::OptionsSubDialog& edited);

}  // namespace options
