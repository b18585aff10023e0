#include "app/list/list_facts.h"

#include <algorithm>

#include "app/app.h"

namespace app {

ListFacts list_facts(const App& app) {
  ListFacts f;
  f.count = app.items.size();
  for (const ListEntry& e : app.items) {
    if (e.item.status == store::DownloadStatus::complete) ++f.finished;
    if (!e.job) continue;
    f.speeds.push_back(e.job->speed);
    if (e.item.size) {
      f.sized_total += *e.item.size;
      f.sized_done += std::min(e.item.downloaded, *e.item.size);
    }
  }
  return f;
}

const ListFacts& current_list_facts(const App& app, ListFacts& scratch) {
  if (app.frame_facts) return *app.frame_facts;
  scratch = list_facts(app);
  return scratch;
}

}  // namespace app
