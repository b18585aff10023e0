#include "cli/saved_debrid_accounts.h"

#include "core/json_value.h"

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

namespace cli {
namespace fs = std::filesystem;

namespace {

bool may_exist(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec) || ec;  // a folder that cannot be looked into may hold one
}

// Debrid on (the default) and an account that is not switched off; anything unexpected counts
// as yes.
bool accounts_on(const json::Value& list) {
  if (list.kind() != json::Value::Kind::Object) return true;
  const json::Value* settings = list.find("settings");
  if (settings == nullptr) return false;  // the defaults: no accounts
  if (settings->kind() != json::Value::Kind::Object) return true;
  if (const json::Value* on = settings->find("debrid_on")) {
    const auto flag = on->as_bool();
    if (!flag) return true;
    if (!*flag) return false;
  }
  const json::Value* accounts = settings->find("debrid_accounts");
  if (accounts == nullptr) return false;
  if (accounts->kind() != json::Value::Kind::Array) return true;
  for (const json::Value& account : accounts->items()) {
    if (account.kind() != json::Value::Kind::Object) return true;
    const json::Value* enabled = account.find("enabled");
    if (enabled == nullptr || enabled->as_bool() != false) return true;
  }
  return false;
}

}  // namespace

bool debrid_accounts_saved(const std::optional<fs::path>& data_folder) {
  if (!data_folder) return false;
  const fs::path list = *data_folder / "downloads.json";
  std::ifstream in(list, std::ios::binary);
  if (!in) {
    // No list: only its backups could hold settings, and reading them is the full program's part.
    for (const char* backup : {"downloads.json.bak", "downloads.json.1.bak", "downloads.json.2.bak"}) {
      if (may_exist(*data_folder / backup)) return true;
    }
    return may_exist(list);
  }
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return true;
  std::string_view text = bytes;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // Only the settings are built: a list of many thousand downloads is still read and checked
  // whole, but in a fraction of the time its entries would take to build.
  json::ParseOptions only_settings;
  only_settings.only_member = "settings";
  const auto tree = json::parse(text, only_settings);
  return !tree || accounts_on(*tree);
}

}  // namespace cli
