#pragma once
// What whole-download tests share: quick retry timings, a request into a folder, the messages and a
// download stopped halfway.

#include "engine/download.h"
#include "engine/files/state.h"
#include "testing/pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace engine_test {

// Default options with `connections` and short waits, so retries don't slow the tests down.
inline download::DownloadOptions test_options(std::uint32_t connections) {
  using namespace std::chrono_literals;
  auto o = download::default_options();
  o.connections = connections;
  o.min_split = 16'384;
  o.retry_delay = 10ms;
  o.segment_retry_delay = 50ms;
  return o;
}

inline download::DownloadRequest request_for(const std::string& address, const std::filesystem::path& folder) {
  download::DownloadRequest r;
  r.address = url::Url::parse(address).value();
  r.target = download::TargetFolder{folder};
  return r;
}

inline std::vector<std::string> messages(const download::DownloadHandle& handle) {
  std::vector<std::string> out;
  for (const auto& m : download::snapshot(handle).messages) out.push_back(m.text);
  return out;
}

inline bool has_message(const download::DownloadHandle& handle, std::string_view part) {
  const auto all = messages(handle);
  return std::any_of(all.begin(), all.end(), [&](const std::string& m) { return m.find(part) != std::string::npos; });
}

// Polls `done` every 10 ms until it holds or `limit` has passed.
template <class F>
bool wait_until(F&& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

inline std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// A download of `address` stopped halfway, as a stop or a kill leaves it: its state file (with the
// validators given) and a part file holding the first half of the pattern.
inline void write_half_done(const std::filesystem::path& target, const std::string& address, std::uint64_t size,
                            state::Validators validators = {}) {
  state::ResumeState record;
  record.url = url::Url::parse(address).value();
  record.final_url = record.url;
  record.dest = target;
  record.size = size;
  record.validators = std::move(validators);
  record.segments = {{0, size / 2, size}};
  ASSERT_TRUE(state::write_fields(record, state::state_file_path(target)));
  std::string part = fixture::pattern(0, static_cast<std::size_t>(size / 2));
  part.resize(static_cast<std::size_t>(size), '\0');
  std::ofstream(state::part_file_path(target), std::ios::binary) << part;
}

}  // namespace engine_test
