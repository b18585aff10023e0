#pragma once
// Values that exist once per process, each made by the first thread that asks and kept until the
// process ends: the test and diagnostic switches (read from the environment once), the shared
// sets, the episode pattern and the unpacked translations.

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace re2 {
class RE2;
}

namespace process {

// Empty, being made, made. The first reader makes the value, readers meanwhile wait, later ones
// read without a lock. A maker that throws leaves the cell empty for the next reader. `set` fills
// an empty cell; the first value wins and a refused value is handed back.
template <class T>
class OnceCell {
 public:
  template <class Make>
  const T& get(Make&& make) {
    if (ready_.load(std::memory_order_acquire)) return *value_;
    std::lock_guard lock(mutex_);
    if (!ready_.load(std::memory_order_relaxed)) {
      value_.emplace(make());
      ready_.store(true, std::memory_order_release);
    }
    return *value_;
  }
  [[nodiscard]] const T* try_get() const {
    return ready_.load(std::memory_order_acquire) ? &*value_ : nullptr;
  }
  std::optional<T> set(T value) {
    std::lock_guard lock(mutex_);
    if (ready_.load(std::memory_order_relaxed)) return std::optional<T>(std::move(value));
    value_.emplace(std::move(value));
    ready_.store(true, std::memory_order_release);
    return std::nullopt;
  }

 private:
  std::mutex mutex_;
  std::atomic<bool> ready_{false};
  std::optional<T> value_;
};

template <class T>
struct Guarded {
  std::mutex mutex;
  T value;
};

// ---- switches (absent or unusable values mean off, without a message) ----

// VORQ_TEST_ACTIVE present, whatever its value: the crash window draws its caption as active.
[[nodiscard]] bool test_active();
// VORQ_ZOOM: the whole text as one decimal number, kept when 0.5 <= value <= 4.0.
[[nodiscard]] std::optional<float> zoom_override();
// VORQ_OFFSCREEN exactly "1": test mode.
[[nodiscard]] bool offscreen();
// VORQ_TEST_DRIVER exactly "1": a test steers the windows through the test driver.
[[nodiscard]] bool test_driver();
// A test's own switch (VORQ_TEST_HELPERS, VORQ_TEST_EXTENSION...) exactly "1".
[[nodiscard]] bool test_switch(const char* name);
// VORQ_TEST_SCREEN "<width>x<height>" (first lower-case x; blanks around each number allowed).
[[nodiscard]] std::optional<std::pair<float, float>> test_screen();

// The rules above on a given value (nullopt = variable absent), for tests.
[[nodiscard]] std::optional<float> parse_zoom(std::optional<std::string_view> value);
[[nodiscard]] bool parse_offscreen(std::optional<std::string_view> value);
[[nodiscard]] std::optional<std::pair<float, float>> parse_test_screen(std::optional<std::string_view> value);

// ---- shared sets ----

// Paths of download lists that could not be read at start: never saved over.
[[nodiscard]] Guarded<std::set<std::filesystem::path>>& unreadable_lists();
// Texts interned for the window chrome.
[[nodiscard]] Guarded<std::set<std::string>>& interned_texts();

// ---- episode pattern ----

// (?i)(?:\bS(\d{1,4})[ ._-]?E(\d{1,4})|\b(\d{1,2})x(\d{1,3})\b)
[[nodiscard]] const re2::RE2& episode_pattern();
// (season, episode) of the first match: groups 1 and 2 when both read as u32, else 3 and 4.
[[nodiscard]] std::optional<std::pair<std::uint32_t, std::uint32_t>> episode_of(std::string_view title);

// ---- translations ----

struct PackRow {
  std::string_view code;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};
struct LanguageFile {
  std::string_view code;
  std::string_view text;  // points into the unpacked text, kept for the process's life
};
struct UnpackedLanguages {
  std::unique_ptr<const std::string> text;  // the whole decoded pack; files point into it
  std::vector<LanguageFile> files;
};

// Decodes one Brotli stream (read in blocks of 64 KiB) that must give UTF-8 text, then lists the
// rows whose range lies inside the text on character boundaries, in row order; other rows are
// skipped. Fails with the decoder's or the UTF-8 check's text.
[[nodiscard]] std::expected<UnpackedLanguages, std::string> unpack_language_pack(
    std::span<const std::uint8_t> stream, std::span<const PackRow> rows);
// The text of `row` alone out of the stream, decoded as far as the row's end; fails as above, and
// when the row lies outside the text or cuts a character.
[[nodiscard]] std::expected<std::string, std::string> unpack_language_row(std::span<const std::uint8_t> stream,
                                                                          const PackRow& row);
// The translations built into the program, all unpacked at once; empty (after "translations:
// unpacking failed (...)" on standard error) when they can't be unpacked, and empty without a
// message while the program carries no pack.
[[nodiscard]] std::span<const LanguageFile> language_files();
// The codes of the built-in translations, in row order, without unpacking any.
[[nodiscard]] std::vector<std::string_view> shipped_language_codes();
// One built-in translation's text, kept for the process's life: the first language asked for is
// unpacked alone (a program that shows one language does not keep all sixteen, 1.7 MiB), the
// pack whole once a second one is asked for. Empty for a code the program does not carry, and
// empty after "translations: unpacking <code> failed (...)" on standard error when it can't be
// unpacked.
[[nodiscard]] std::string_view shipped_language_text(std::string_view code);

}  // namespace process
