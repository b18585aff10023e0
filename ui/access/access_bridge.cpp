#include "ui/access/access_bridge.h"

#include <atk-bridge.h>
#include <atk/atk.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <thread>

#include "ui/access/bus_probe.h"
#include "ui/access/internal/atk_objects.h"
#include "ui/access/internal/tree_sync.h"

namespace a11y {

namespace {

// How often the published tables are compared; a screen reader hears a change at most this late.
constexpr guint kSyncMilliseconds = 100;

class Bridge {
 public:
  Bridge() : context_(g_main_context_new()), thread_([this] { run(); }) {}
  ~Bridge() {
    stopping_ = true;
    g_main_context_wakeup(context_);
    thread_.join();
    g_main_context_unref(context_);
  }
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

 private:
  void run() {
    pthread_setname_np(pthread_self(), "accessibility");
    if (!accessibility_bus_reachable()) return;
    // The bridge's D-Bus connection, its timers and libatspi's calls attach to this thread's
    // context: pushed as the thread's default before the bridge starts, and named to it as the
    // event context right after (the start itself attaches to the process's global context).
    g_main_context_push_thread_default(context_);
    {
      internal::TreeSync tree;
      internal::install_root(tree.app());
      tree.sync();
      if (atk_bridge_adaptor_init(nullptr, nullptr) == 0) {
        atk_bridge_set_event_context(context_);
        GSource* timer = g_timeout_source_new(kSyncMilliseconds);
        g_source_set_callback(
            timer,
            [](gpointer tree) -> gboolean {
              static_cast<internal::TreeSync*>(tree)->sync();
              return G_SOURCE_CONTINUE;
            },
            &tree, nullptr);
        g_source_attach(timer, context_);
        while (!stopping_) g_main_context_iteration(context_, TRUE);
        g_source_destroy(timer);
        g_source_unref(timer);
        withdraw();
      }
      internal::install_root(nullptr);
    }
    g_main_context_pop_thread_default(context_);
  }

  // The bridge keeps its event context in a global past its cleanup, and its next start (a later
  // window run in this process) would attach its timers to it: the process's global context is
  // named again before this one is freed. The cleanup removes the bridge's lease timer, which ran
  // on this context, from the global one, where GLib reports it missing: that report alone is
  // silenced (the timer is freed with this context).
  static void withdraw() {
    atk_bridge_set_event_context(nullptr);
    const guint quiet = g_log_set_handler("GLib", G_LOG_LEVEL_CRITICAL, drop_missing_source, nullptr);
    atk_bridge_adaptor_cleanup();
    g_log_remove_handler("GLib", quiet);
  }
  static void drop_missing_source(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    if (message && std::string_view(message).starts_with("Source ID ") &&
        std::string_view(message).ends_with("was not found when attempting to remove it"))
      return;
    g_log_default_handler(domain, level, message, nullptr);
  }

  GMainContext* context_;
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};

std::unique_ptr<Bridge> g_bridge;  // UI thread

}  // namespace

void start_accessibility() {
  if (g_bridge) return;
  if (const char* off = std::getenv("NO_AT_BRIDGE"); off && std::string_view(off) == "1") return;
  g_bridge = std::make_unique<Bridge>();
}

void stop_accessibility() { g_bridge.reset(); }

}  // namespace a11y
