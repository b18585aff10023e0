#include "ui/icons/icon_table.h"

#include <map>
#include <mutex>

#include "ui/icons/builtin_icon_set.h"

namespace themeicons {
namespace {

struct IconTable {
  std::mutex lock;
  std::map<std::string, SharedIconSet, std::less<>> sets;
};

IconTable& table() {
  // Built once, by the first thread that reaches it; the others wait for the build.
  // Lives to the end of the process: painters on any thread may still ask at exit.
  static IconTable* const t = [] {
    auto* made = new IconTable;
    for (auto& [name, set] : builtin_icon_sets()) {
      made->sets.insert_or_assign(std::move(name), std::make_shared<const IconSet>(std::move(set)));
    }
    return made;
  }();
  return *t;
}

}  // namespace

SharedIconSet icon_set(std::string_view name) {
  IconTable& t = table();
  std::scoped_lock hold(t.lock);
  auto it = t.sets.find(name);
  return it == t.sets.end() ? nullptr : it->second;
}

void register_icon_set(std::string name, IconSet set) {
  auto shared = std::make_shared<const IconSet>(std::move(set));
  IconTable& t = table();
  std::scoped_lock hold(t.lock);
  t.sets.insert_or_assign(std::move(name), std::move(shared));
}

}  // namespace themeicons
