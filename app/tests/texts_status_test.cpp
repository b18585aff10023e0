// The Status column's text.
#include <gtest/gtest.h>

#include "texts/tests/texts_env.h"
#include "texts/status_text.h"

namespace {

using launch::StatusInput;
using State = StatusInput::State;

// Builds an input without a job, torrent or disk check; the tests add those to the result. A size
// of nullopt means unknown, which is different from a size of 0.
StatusInput item(State state, std::uint64_t downloaded, std::optional<std::uint64_t> size) {
  StatusInput in;
  in.state = state;
  in.downloaded = downloaded;
  in.size = size;
  return in;
}

TEST(StatusText, ByStateAndJob) {
  zdtest::use_language("en");
  const std::uint64_t MB = 1048576;
  StatusInput verifying = item(State::downloading, 5 * MB, 10 * MB);
  verifying.job = StatusInput::Job{true, true, std::nullopt, false, std::nullopt};
  // Each variant is a copy of an earlier one with little changed, so the order of these blocks
  // matters: a change to "verifying" also reaches the two torrent inputs.
  StatusInput torrent_verifying = verifying;
  torrent_verifying.torrent = true;
  StatusInput torrent_counts = torrent_verifying;
  // 3 of 4 checked gives 75%. Without counts the torrent's text starts at 0%.
  torrent_counts.job->checked = StatusInput::ByteCounts{3, 4};
  StatusInput disk_check = item(State::stopped, 0, std::nullopt);
  disk_check.torrent = true;
  // The total is 0, so the share can't be computed by dividing and is shown as 0%. The check's
  // text also takes the place of "Stopped".
  disk_check.disk_check = StatusInput::ByteCounts{10, 0};
  StatusInput debrid_waiting = item(State::downloading, 0, std::nullopt);
  debrid_waiting.job = StatusInput::Job{};
  debrid_waiting.job->debrid_transfer = true;
  debrid_waiting.job->debrid_status = StatusInput::DebridProgress{"Real-Debrid", std::nullopt};
  StatusInput debrid_progress = debrid_waiting;
  // Progress is a fraction of 1, so 0.25 is shown as 25.00%.
  debrid_progress.job->debrid_status->progress = 0.25;
  StatusInput debrid_no_status = debrid_waiting;
  debrid_no_status.job->debrid_status.reset();

  // A share needs a known size above zero and something downloaded: 5 of 10 MB gives 50.00%, even
  // when queued or stopped, while size 0 falls back to the state's word. A download of unknown
  // size shows the amount instead, 1536 / 1024 = 1.50 KB with two spaces, and nothing before its
  // first byte.
  const std::tuple<const char*, StatusInput, std::string> cases[] = {
      {"queued, nothing yet", item(State::queued, 0, 10 * MB), "Waiting"},
      {"queued, half done", item(State::queued, 5 * MB, 10 * MB), "50.00%"},
      {"queued, unknown size", item(State::queued, 5, std::nullopt), "Waiting"},
      {"downloading, unknown size", item(State::downloading, 1536, std::nullopt), "1.50  KB"},
      {"downloading, first byte not yet", item(State::downloading, 0, std::nullopt), ""},
      {"stopped, unknown size", item(State::stopped, 7, std::nullopt), "Stopped"},
      {"stopped, known size", item(State::stopped, 1, 4), "25.00%"},
      {"size zero", item(State::stopped, 0, 0), "Stopped"},
      {"complete", item(State::complete, 1, 1), "Complete"},
      {"error", item(State::error, 1, 1), "Error"},
      {"engine verifying", verifying, "Verifying..."},
      {"torrent verifying without counts", torrent_verifying, "Checking 0%"},
      {"torrent verifying with counts", torrent_counts, "Checking 75%"},
      {"torrent disk check, total 0", disk_check, "Checking 0%"},
      {"debrid without progress", debrid_waiting, "... at Real-Debrid"},
      {"debrid progress", debrid_progress, "25.00% at Real-Debrid"},
      {"debrid without a status yet", debrid_no_status, ""},
  };
  for (const auto& [name, in, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(launch::status_text(in), want);
  }
}

TEST(StatusText, Translated) {
  zdtest::use_language("de");
  EXPECT_EQ(launch::status_text(item(State::queued, 0, std::nullopt)), "Wartet");
  // The share follows the German style, with a comma and a no-break space (C2 A0) before the
  // percent sign.
  EXPECT_EQ(launch::status_text(item(State::queued, 5, 10)), "50,00\xC2\xA0%");
  // The test catalogue leaves this word in English, and the sizes of 0 don't matter once the state
  // is complete.
  EXPECT_EQ(launch::status_text(item(State::complete, 0, 0)), "Complete");
  zdtest::use_language("en");  // the process's language for the tests after this one
}

}  // namespace
