#pragma once
// The add-address window ("add-url", "Enter new address to download"): the address box with its
// history, "Use authorization" with a login and a password, OK and Cancel. OK (or Enter) accepts
// an address that parses and can be added, hands a pasted list of links to the link grabber, else
// shows "Invalid address" and stays. UI thread.
#include <optional>
#include <variant>
#include <vector>

#include "app/adding/add_road.h"
#include "app/app.h"
#include "app/slots/window_slots.h"
#include "feeds/grabber/grabber_state.h"
#include "ui/dialog/dialog_runner.h"

namespace adddlg {

struct AddUrlCancelled {};
// Several links in the box (a copied list pasted into its one line): none of them is the address.
struct AddUrlLinks {
  std::vector<grabber::LinkRecord> links;
};
using AddUrlOutcome = std::variant<AddUrlCancelled, app::AddedAddress, AddUrlLinks>;

// One frame of the body over the window's state; none while the user has not decided.
[[nodiscard]] std::optional<AddUrlOutcome> add_url_body(dialog::BodyContext& b, app::AddUrlWindow& state);

// The window's inner height: 93 points, 32 more when the theme draws window captions itself.
[[nodiscard]] float add_url_height(bool theme_caption);

// The dialog pass's step: shows App::add_url_dialog and hands an accepted address on.
void run_add_url_window(app::App& app);

}  // namespace adddlg
