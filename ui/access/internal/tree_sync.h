#pragma once
// Keeps the accessible tree in step with the published node tables: windows opened and closed,
// nodes added, removed and changed, each change told to assistive tools as the signals they follow
// (children changed, name and state changes, text changes, window activation). Accessibility
// thread only.
#include <memory>

typedef struct _AtkObject AtkObject;

namespace a11y::internal {

class TreeSync {
 public:
  TreeSync();  // makes the application's object
  ~TreeSync();  // drops every object; tools holding one see it gone
  TreeSync(const TreeSync&) = delete;
  TreeSync& operator=(const TreeSync&) = delete;

  [[nodiscard]] AtkObject* app() const { return app_; }
  // Reads every window's published table and tells what changed since the last call.
  void sync();

 private:
  void drop_window(std::size_t place);
  AtkObject* app_ = nullptr;
};

}  // namespace a11y::internal
