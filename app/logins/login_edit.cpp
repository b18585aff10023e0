#include "app/logins/login_edit.h"

#include "core/ascii.h"

namespace app {

bool login_complete(const LoginEdit& edit) { return !ascii::trim(edit.site).empty(); }

void apply_login(const LoginEdit& edit, std::vector<settings::SiteLogin>& logins) {
  settings::SiteLogin login{std::string(ascii::trim(edit.site)), edit.user, edit.password};
  if (edit.index && *edit.index < logins.size()) logins[*edit.index] = std::move(login);
  else logins.push_back(std::move(login));
}

}  // namespace app
