#pragma once
// The batch download dialog's state, kept in the App's batch slot while the dialog is open: the
// pattern and its range as typed, the login, and the last expansion of the pattern with the
// inputs it was made from (a series can hold 100,000 addresses, so it is made again only when an
// input changed). Plain data; UI thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/url.h"

namespace batch {

// The five inputs an expansion is made from, as they were typed.
struct BatchInputs {
  std::string address;
  bool letters = false;
  std::string from{}, to{}, wildcard_size{};
  bool operator==(const BatchInputs&) const = default;
};

// The addresses of the series in order, or the English message of what is wrong with the pattern
// (exactly one of the two is non-empty). `listed`: the addresses are those of a list pasted into
// the box rather than a series, and OK hands them to the link grabber as a copied list is.
struct BatchExpansion {
  std::vector<url::Url> addresses;
  std::string error;
  bool listed = false;
  bool operator==(const BatchExpansion&) const = default;
};

struct BatchCheck {
  BatchInputs inputs{};
  BatchExpansion expansion{};
};

struct BatchForm {
  std::string address;
  std::string from = "0";
  std::string to = "10";
  std::string wildcard_size = "1";
  std::string login;
  std::string password;  // never stored; dropped with the form
  std::optional<BatchCheck> last_check;
  bool letters = false;  // false: the asterisk stands for numbers
  bool use_authorization = false;
  bool focus_given = false;  // the address box had the keyboard focus once
};

// A fresh form. `clipboard`: the clipboard's text when the pattern is to come from it; it becomes
// the address when, trimmed, it is one word and an absolute address of a scheme the engine
// downloads. (A list of links on the clipboard goes to the link grabber instead: run_action.)
[[nodiscard]] BatchForm new_batch_form(std::optional<std::string_view> clipboard);

}  // namespace batch
