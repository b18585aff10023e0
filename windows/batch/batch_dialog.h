#pragma once
// The batch download dialog ("batch", "Batch download", 474 x 387 points): the address pattern
// with one asterisk, numbers or letters for it, From, To and the wildcard size, an optional login,
// the first, second and last file names the series makes, OK and Cancel. UI thread, inside the
// main window's frame (the opener) and the dialog window's own (the body).

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/batch/batch_form.h"
#include "ui/dialog/dialog_runner.h"

namespace app {
struct App;
}

namespace batch {

inline constexpr float kBatchWidth = 474, kBatchHeight = 387;

enum class BatchAnswer : std::uint8_t { open, ok, cancel };

struct BatchOutcome {
  enum class Kind : std::uint8_t { open, cancelled, accepted };
  Kind kind = Kind::open;
  std::vector<url::Url> addresses{};
  std::string pasted{};  // accepted with a pasted list of links: the box's text, for the link grabber
  std::optional<std::pair<std::string, std::string>> credentials{};  // user, password; when asked for
};

// One of the three value boxes ("from", "to", "size") from x + left to x + right + 18 points: a
// letter box in letters mode for From and To, else a spin box.
void batch_field(dialog::BodyContext& b, float left, float right, std::string_view key, BatchForm& form);

// Draws the body for one frame and answers it.
[[nodiscard]] BatchAnswer batch_body(dialog::BodyContext& b, BatchForm& form, std::span<const url::Url> addresses,
                                     std::string_view error);

// Brings the form's expansion up to date and shows the window; the body reads the form in the
// App's batch slot when its window draws.
[[nodiscard]] BatchOutcome open_batch_dialog(app::App& app);

// The main window's pass: while the batch slot holds a form, the dialog; Cancelled empties the
// slot, Accepted empties it and adds the downloads (a pasted list's links go to the link grabber,
// as a list copied for the batch command does).
void run_batch_dialog(app::App& app);

}  // namespace batch
