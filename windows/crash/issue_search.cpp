/*
 * Starts a detached worker thread that runs an optional first step and then one tracker search,
 * and picks the host both use. Worker and caller each hold the ReportShared through a shared_ptr,
 * so it lives until the later of them lets go. Its fields are touched only under its mutex, and
 * the worker asks for a repaint after the lock is released.
 */
#include "windows/crash/issue_search.h"

#include <cstdlib>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "app/network/network_slots.h"
#include "core/log.h"
#include "core/runtime.h"
#include "crash/github.h"
#include "engine/download.h"

namespace crashui {

std::shared_ptr<ReportShared> start_issue_search(std::string signature, crash::CodeHost host,
                                                 std::function<void()> repaint,
                                                 std::function<void(ReportShared&)> first) {
  auto shared = std::make_shared<ReportShared>();
  if (signature.empty() && !first) return shared;
  {
    std::lock_guard lock(shared->mutex);
    // Set before the thread exists, so a window drawn at once already shows the search.
    shared->progress.searching = !signature.empty();
  }
  try {
    std::thread([shared, signature = std::move(signature), host = std::move(host), repaint = std::move(repaint),
                 first = std::move(first)] {
      // Called without the mutex held, so the step can lock it for its own changes.
      if (first) first(*shared);
      if (signature.empty()) return;
      std::optional<github::Found> found;
      {
        rt::Runtime runtime;
        auto answer =
            rt::block_on(runtime, github::find_existing_report(runtime, signature, settings::net_options(), host));
        // A search that gives no answer leaves `found` empty, which the window can't tell from no
        // match.
        if (answer) found = std::move(*answer);
      }
      {
        std::lock_guard lock(shared->mutex);
        shared->progress.found = std::move(found);
        shared->progress.searching = false;
      }
      if (repaint) repaint();
    }).detach();
  } catch (const std::system_error& e) {
    // Thread creation failed, so neither `first` nor the search will run; `searching` is cleared
    // or the window would wait for good.
    logging::get("zarodownload::crashui").warn("crash report: no thread to search on: {}", e.what());
    std::lock_guard lock(shared->mutex);
    shared->progress.searching = false;
  }
  return shared;
}

crash::CodeHost report_code_host() {
  crash::CodeHost host = crash::project_code_host();
  const char* test_host = std::getenv("VORQ_TEST_CODE_HOST");
  if (test_host != nullptr) {
    const std::string_view base = test_host;
    constexpr std::string_view kLoopback = "http://127.0.0.1:";
    if (base.starts_with(kLoopback) && base.size() > kLoopback.size() &&
        base.substr(kLoopback.size()).find_first_not_of("0123456789") == std::string_view::npos) {
      host.web_base = std::string(base);
      host.api_base = std::string(base);
    }
  }
  return host;
}

}  // namespace crashui
