#pragma once
// A windowless App with one download of its own, started, for the tests of how a download starts
// and runs: the item as the test made it, and logic steps until a condition holds.

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/app.h"
#include "app/jobs/jobs.h"
#include "app/step/logic_step.h"
#include "app/tests/step_until.h"
#include "core/runtime.h"

namespace zdtest {

struct OneDownload {
  std::unique_ptr<app::App> app;
  std::uint64_t id = 0;

  [[nodiscard]] app::ListEntry& entry() const { return *app::find_entry(*app, id); }

  // Logic steps 5 ms apart until `done()` holds or 30 s pass; whether it holds.
  template <class Done>
  bool step_until(Done done) {
    return done() || zdtest::step_until(*app, done, std::chrono::seconds(30));
  }
  // Steps until the download's job has ended.
  bool run_to_end() {
    return step_until([this] { return !entry().job; });
  }
};

// `item` (its id given here) as the list's only download, started at once; with `beside`, those
// downloads (ids given here too) are in the list before it, not started.
inline OneDownload start_one_download(rt::Runtime& runtime, store::Item item, std::vector<store::Item> beside = {}) {
  app::AppStart start;
  start.runtime = &runtime;
  OneDownload one{app::create_app(std::move(start))};
  one.app->headless = true;
  for (auto& other : beside) {
    other.id = one.app->next_id++;
    one.app->items.push_back(app::ListEntry{.item = std::move(other)});
  }
  item.id = one.app->next_id++;
  one.id = item.id;
  one.app->items.push_back(app::ListEntry{.item = std::move(item)});
  app::start_download(*one.app, one.id, false);
  return one;
}

}  // namespace zdtest
