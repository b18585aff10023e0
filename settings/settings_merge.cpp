#include <algorithm>

#include "settings/secrets.h"
#include "settings/settings_json.h"

namespace settings {

// Under KeepStoredForm the trees hold the secrets as they are in memory, opened, so a secret
// counts as changed only when its text changed: sealing with a fresh nonce each time would make
// every secret look edited and undo sign-ins made in the background while the dialog was open.
Settings round_trip(const Settings& current, const Settings& opened, const Settings& edited) {
  secrets::KeepStoredForm keep;
  const json::Value now = write_value_object(current);
  const json::Value before = write_value_object(opened);
  const json::Value after = write_value_object(edited);
  std::vector<json::Member> merged = now.members();
  for (const json::Member& m : after.members()) {
    const json::Value* old = before.find(m.key);
    if (old != nullptr && same_value(*old, m.value)) continue;
    auto it = std::find_if(merged.begin(), merged.end(), [&](const json::Member& x) { return x.key == m.key; });
    if (it != merged.end()) {
      it->value = m.value;
    } else {
      merged.push_back(m);
    }
  }
  auto out = read_from_value(json::Value::object(std::move(merged), {}));
  return out ? std::move(*out) : edited;
}

}  // namespace settings
