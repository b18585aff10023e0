/*
 * Fills the sentence templates through one process-wide wording, held as an atomic pointer. fill()
 * and size() load that pointer on each call, so a newly set wording applies from the next call on.
 * ltr() wraps a value in isolate marks, which the plain filler strips again.
 */
#include "errors/internal/fill.h"

#include <algorithm>
#include <atomic>
#include <forward_list>
#include <mutex>

#include "engine/download_error.h"

namespace errors {
namespace {

constexpr std::string_view kIsolate = "\u2066";
constexpr std::string_view kPop = "\u2069";

// English, filled plainly: left-to-right values need no isolates in an English sentence.
std::string plain_fill(std::string_view english, const Values& values) {
  std::string out;
  std::size_t at = 0;
  // Each round copies the text before a placeholder, then its value, and goes on after the closing
  // brace. Values are not scanned again: a {path} whose value is "/d/{path}.zip" gives just that.
  while (at < english.size()) {
    const std::size_t open = english.find('{', at);
    const std::size_t close = open == std::string_view::npos ? open : english.find('}', open);
    if (close == std::string_view::npos) break;
    out.append(english.substr(at, open - at));
    const std::string_view name = english.substr(open + 1, close - open - 1);
    const auto value = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == name; });
    if (value == values.end()) {
      // A name without a value stays in the sentence, braces included.
      out.append(english.substr(open, close - open + 1));
    } else {
      std::string_view text = value->second;
      if (text.starts_with(kIsolate) && text.ends_with(kPop))
        text = text.substr(kIsolate.size(), text.size() - kIsolate.size() - kPop.size());
      out.append(text);
    }
    at = close + 1;
  }
  // The text after the last placeholder, or from a brace that is never closed.
  out.append(english.substr(std::min(at, english.size())));
  return out;
}

// Function-local statics, so a sentence filled during static initialisation also finds the plain
// wording.
std::atomic<const Wording*>& wording_in_use() {
  static const Wording plain = plain_wording();
  static std::atomic<const Wording*> in_use{&plain};
  return in_use;
}

}  // namespace

Wording plain_wording() {
  return Wording{plain_fill, [](std::uint64_t bytes) { return download::size_text(bytes); }};
}

void set_wording(Wording wording) {
  // Every wording set is kept for the process's life: a thread may still be filling a sentence
  // with the one before.
  static std::mutex lock;
  static std::forward_list<Wording> kept;
  const std::lock_guard guard(lock);
  // List nodes don't move, so pointers to earlier wordings stay valid.
  kept.push_front(std::move(wording));
  wording_in_use().store(&kept.front());
}

namespace internal {

std::string fill(std::string_view english, const Values& values) { return wording_in_use().load()->fill(english, values); }

std::string ltr(std::string_view value) {
  std::string out;
  out.reserve(value.size() + kIsolate.size() + kPop.size());
  out.append(kIsolate).append(value).append(kPop);
  return out;
}

std::string size(std::uint64_t bytes) { return wording_in_use().load()->size(bytes); }

}  // namespace internal
}  // namespace errors
