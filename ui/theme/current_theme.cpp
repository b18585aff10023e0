/*
 * Holds one pointer to the current theme behind a shared mutex, plus a generation counter that
 * lets each thread cache the pointer. Readers compare their cached generation with the counter and
 * take the lock only when it moved; an install publishes the pointer first and then bumps the
 * counter. The dark-mode flag is separate and picks a palette at each call.
 */
#include "ui/theme/current_theme.h"

#include <atomic>
#include <deque>
#include <memory>
#include <shared_mutex>

#include "ui/theme/classic_theme.h"
#include "ui/theme/theme_file.h"

namespace theme {
namespace {

struct Slot {
  std::shared_mutex mutex;
  const Theme* current = &classic_theme();
};

Slot& slot() {
  static Slot s;
  return s;
}

std::atomic<std::uint64_t> g_generation{0};
std::atomic<bool> g_dark{true};

struct ThemeCache {
  std::uint64_t generation = 0;
  const Theme* theme = nullptr;
};
thread_local ThemeCache t_cache;

}  // namespace

const Theme& current_theme() {
  // Loaded before the pointer: if an install slips in between, the new pointer is cached under the
  // old generation and merely read again next time. The reverse order could keep an old theme
  // under the new number.
  const std::uint64_t g = g_generation.load(std::memory_order_acquire);
  if (t_cache.theme && g == t_cache.generation) return *t_cache.theme;
  const Theme* p = nullptr;
  {
    std::shared_lock lock(slot().mutex);
    p = slot().current;
  }
  t_cache = {g, p};
  return *p;
}

const ThemePalette& current_palette() { return current_theme().palette(g_dark.load()); }

void install_theme(Theme t) {
  const Theme* publish = nullptr;
  for (const Theme& builtin : themefile::builtin_themes()) {
    if (builtin == t) {
      publish = &builtin;
      break;
    }
  }
  // Installed records are kept until the process ends: readers hold plain references.
  if (!publish) {
    static std::deque<std::unique_ptr<const Theme>> kept;
    std::unique_lock lock(slot().mutex);
    kept.push_back(std::make_unique<const Theme>(std::move(t)));
    publish = kept.back().get();
  }
  {
    std::unique_lock lock(slot().mutex);
    slot().current = publish;
  }
  g_generation.fetch_add(1, std::memory_order_release);
}

bool exchange_dark_mode(bool dark) { return g_dark.exchange(dark); }
bool dark_mode() { return g_dark.load(); }

}  // namespace theme
