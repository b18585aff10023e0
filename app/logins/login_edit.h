#pragma once
// The login dialog of the Options window's site logins: the texts as typed and the entry they
// replace (none: a new one), and what OK does with them. UI thread.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings.h"

namespace app {

struct LoginEdit {
  std::optional<std::size_t> index;  // the entry edited; none for a new one
  std::string site, user, password;
  bool focus_done = false;  // the site box has had the keyboard focus
};

// Whether OK may be pressed: the site, trimmed, is not empty. Pure.
[[nodiscard]] bool login_complete(const LoginEdit& edit);

// OK: the trimmed site with the user name and password as typed replaces the entry at the index,
// or is appended when there is none (or it is past the end). Pure apart from `logins`.
void apply_login(const LoginEdit& edit, std::vector<settings::SiteLogin>& logins);

}  // namespace app
