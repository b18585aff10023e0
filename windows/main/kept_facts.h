#pragma once
// The list's facts as the main window reads them in its ticks and frames, kept from one to the
// next and gathered again only when the list may have changed since: an idle window's steps then
// cost the same at 100 downloads as at 100,000. Every change to a download is marked for saving
// (App::dirty, taken by a save, which notes App::last_save); a running download changes its bytes
// and speed without a mark, so while downloads run the facts are gathered every time. UI thread.
#include <cstddef>
#include <chrono>
#include <cstdint>
#include <optional>

#include "app/list/list_facts.h"
#include "app/list/selection.h"

namespace app {
struct App;
struct ListEntry;
}

namespace mainwin {

class KeptFacts {
 public:
  // The facts of the list as it stands.
  [[nodiscard]] const app::ListFacts& facts(const app::App& app);

 private:
  // What says that the list is as it was when the facts were gathered.
  struct Seen {
    const app::ListEntry* entries = nullptr;
    std::size_t count = 0;
    std::uint64_t next_id = 0;
    std::chrono::steady_clock::time_point last_save{};
    bool operator==(const Seen&) const = default;
  };
  [[nodiscard]] static Seen seen(const app::App& app);

  std::optional<app::ListFacts> facts_;
  Seen seen_{};
  app::Selection selection_{};
};

}  // namespace mainwin
