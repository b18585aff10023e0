// When the windows draw again: requested frames (RepaintTimes) and frames that would show the same
// pixels as the last one (LastDrawnFrame).
#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <optional>
#include <vector>

#include "ui/window/internal/last_drawn_frame.h"
#include "ui/window/internal/repaint_times.h"

namespace {

using namespace std::chrono_literals;
using window::internal::LastDrawnFrame;
using window::internal::RepaintTimes;
using Clock = RepaintTimes::Clock;

// Runs the frame loop for `length` from an empty state: a frame is drawn at each wake-up in
// `wakes` (offsets from the start) and whenever a requested time comes; `in_frame` is called in
// each frame with its time and may ask for more. Gives the frames' offsets.
std::vector<std::chrono::milliseconds> frames_over(
    std::chrono::milliseconds length, const std::vector<std::chrono::milliseconds>& wakes,
    const std::function<void(RepaintTimes&, Clock::time_point, std::chrono::milliseconds)>& in_frame) {
  RepaintTimes times;
  const Clock::time_point start{};
  std::vector<std::chrono::milliseconds> frames;
  std::size_t next_wake = 0;
  in_frame(times, start, 0ms);
  for (;;) {
    std::optional<Clock::time_point> at = times.next();
    if (next_wake < wakes.size() && (!at || start + wakes[next_wake] < *at)) at = start + wakes[next_wake++];
    if (!at || *at - start > length) break;
    (void)times.take_due(*at);
    const auto offset = std::chrono::duration_cast<std::chrono::milliseconds>(*at - start);
    frames.push_back(offset);
    in_frame(times, *at, offset);
  }
  return frames;
}

TEST(RepaintTimes, AnAnimationKeepsItsPaceWhateverWakesTheWindowsBetweenItsFrames) {
  // A busy mark asks for a frame in 30 ms in every frame; something else wakes the windows every
  // 7 ms for a while (a job's progress). Each of its requests used to stand beside the next, and it
  // was drawn as fast as the machine could draw.
  std::vector<std::chrono::milliseconds> wakes;
  for (auto t = 3ms; t < 200ms; t += 7ms) wakes.push_back(t);
  const auto frames = frames_over(1000ms, wakes, [](RepaintTimes& r, Clock::time_point now, auto) { r.ask(now, 30ms); });
  // The wake-ups' frames, then one frame every 30 ms.
  EXPECT_LE(frames.size(), wakes.size() + 1 + 1000 / 30);
  std::size_t after_wakes = 0;
  for (std::size_t i = 1; i < frames.size(); ++i) {
    if (frames[i - 1] < 200ms) continue;
    ++after_wakes;
    EXPECT_EQ(frames[i] - frames[i - 1], 30ms) << "frame " << i;
  }
  EXPECT_GE(after_wakes, 25u);
}

TEST(RepaintTimes, ARequestAskedOnceIsServedAtItsTimeOrAtMostOneDelayLate) {
  struct Case {
    const char* what;
    std::chrono::milliseconds other_delay;  // another control's request, asked in every frame
  };
  for (const Case& c : {Case{"alone", 0ms}, Case{"beside another delay", 120ms}, Case{"beside the same delay", 500ms}}) {
    SCOPED_TRACE(c.what);
    std::vector<std::chrono::milliseconds> wakes{40ms, 90ms, 230ms};
    const auto frames = frames_over(2000ms, wakes, [&](RepaintTimes& r, Clock::time_point now, std::chrono::milliseconds at) {
      if (at == 90ms) r.ask(now, 500ms);  // due at 590 ms, asked once
      if (c.other_delay > 0ms && at < 1000ms) r.ask(now, c.other_delay);
    });
    const auto served = std::ranges::find_if(frames, [](auto t) { return t >= 590ms; });
    ASSERT_NE(served, frames.end());
    EXPECT_LE(*served, 590ms + 500ms);
    if (c.other_delay != 500ms) EXPECT_EQ(*served, 590ms);
  }
}

TEST(RepaintTimes, TimesComeInTheirOrderAndOnlyWhenDue) {
  RepaintTimes r;
  const Clock::time_point t0{};
  EXPECT_FALSE(r.next());
  EXPECT_FALSE(r.take_due(t0));
  r.ask(t0, 300ms);
  r.ask(t0, 100ms);
  r.ask(t0, 0ms);
  EXPECT_EQ(r.next(), t0);
  EXPECT_TRUE(r.take_due(t0));
  EXPECT_EQ(r.next(), t0 + 100ms);
  EXPECT_FALSE(r.take_due(t0 + 99ms));
  EXPECT_TRUE(r.take_due(t0 + 100ms));
  EXPECT_EQ(r.next(), t0 + 300ms);
  // The same delay asked again later takes the waiting one's place.
  r.ask(t0 + 150ms, 300ms);
  EXPECT_EQ(r.next(), t0 + 450ms);
  r.clear();
  EXPECT_FALSE(r.next());
}

// One draw list of a triangle, as a frame's draw data.
struct Frame {
  ImDrawList list{nullptr};
  ImDrawList* lists[1] = {&list};
  ImDrawData data;
  Frame() {
    for (float x : {0.0f, 10.0f, 0.0f}) list.VtxBuffer.push_back(ImDrawVert{ImVec2(x, x == 0 ? 0.0f : 10.0f), ImVec2(0, 0), 0xffffffff});
    for (ImDrawIdx i : {0, 1, 2}) list.IdxBuffer.push_back(i);
    ImDrawCmd cmd;
    cmd.ClipRect = ImVec4(0, 0, 100, 100);
    cmd.ElemCount = 3;
    list.CmdBuffer.push_back(cmd);
    data.Valid = true;
    data.CmdLists = lists;
    data.CmdListsCount = 1;
    data.DisplaySize = ImVec2(100, 100);
    data.FramebufferScale = ImVec2(1, 1);
  }
};

void keep_callback(const ImDrawList*, const ImDrawCmd*) {}

TEST(LastDrawnFrame, OnlyAFrameThatShowsTheSameIsLeftUndrawn) {
  const ImVec4 clear(0.1f, 0.2f, 0.3f, 1);
  struct Case {
    const char* what;
    std::function<void(Frame&)> change;
  };
  const std::vector<Case> cases{
      {"a vertex moved", [](Frame& f) { f.list.VtxBuffer[1].pos.x = 11; }},
      {"another colour", [](Frame& f) { f.list.VtxBuffer[0].col = 0xff0000ff; }},
      {"another texture", [](Frame& f) { f.list.CmdBuffer[0].TextureId = reinterpret_cast<ImTextureID>(7); }},
      {"another clip", [](Frame& f) { f.list.CmdBuffer[0].ClipRect.z = 50; }},
      {"fewer indices drawn", [](Frame& f) { f.list.CmdBuffer[0].ElemCount = 0; }},
      {"a larger window", [](Frame& f) { f.data.DisplaySize = ImVec2(120, 100); }},
      {"no list", [](Frame& f) { f.data.CmdListsCount = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LastDrawnFrame drawn;
    Frame frame;
    EXPECT_FALSE(drawn.same(frame.data, clear, 100, 100)) << "the first frame is drawn";
    EXPECT_TRUE(drawn.same(frame.data, clear, 100, 100));
    c.change(frame);
    EXPECT_FALSE(drawn.same(frame.data, clear, 100, 100));
    EXPECT_TRUE(drawn.same(frame.data, clear, 100, 100)) << "and then kept";
  }
  LastDrawnFrame drawn;
  Frame frame;
  EXPECT_FALSE(drawn.same(frame.data, clear, 100, 100));
  EXPECT_FALSE(drawn.same(frame.data, ImVec4(0, 0, 0, 1), 100, 100)) << "another background";
  EXPECT_FALSE(drawn.same(frame.data, ImVec4(0, 0, 0, 1), 200, 200)) << "another drawable size";
  drawn.forget();
  EXPECT_FALSE(drawn.same(frame.data, ImVec4(0, 0, 0, 1), 200, 200)) << "forgotten: a texture changed, an event came";
  EXPECT_TRUE(drawn.same(frame.data, ImVec4(0, 0, 0, 1), 200, 200));
  // What a callback draws is not in the lists: such a frame is always drawn.
  frame.list.CmdBuffer[0].UserCallback = keep_callback;
  EXPECT_FALSE(drawn.same(frame.data, clear, 100, 100));
  EXPECT_FALSE(drawn.same(frame.data, clear, 100, 100));
}

}  // namespace
