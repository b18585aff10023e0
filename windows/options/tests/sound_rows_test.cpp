// The Sounds page's rules: the file name a row shows, and the two buttons as their captions grow.
#include <gtest/gtest.h>

#include "windows/options/sound_rows.h"

namespace {

using options::SoundButtons;

TEST(SoundRows, TheRowShowsTheLastPartOfThePath) {
  const struct {
    const char* path;
    const char* shown;
  } kCases[] = {
      {"/home/u/sounds/done.wav", "done.wav"}, {"/home/u/sounds/", "sounds"}, {"/home/u/sounds//", "sounds"},
      {"", ""},  {"/", ""},  {"///", ""},  {"/home/u/..", ""}, {"bell.wav", "bell.wav"},
  };
  for (const auto& c : kCases) EXPECT_EQ(options::shown_file_name(c.path), c.shown) << c.path;
}

TEST(SoundRows, ButtonsGrowEvenlyAndStayApart) {
  const struct {
    float browse, play;
    SoundButtons placed;
  } kCases[] = {
      {50, 50, {106, 73, 241, 73}},     // the nominal places
      {93, 73, {96, 93, 241, 73}},      // grows by 10 each side
      {300, 73, {21, 212, 241, 73}},    // at most 212, from x 21
      {212, 400, {21, 212, 241, 163}},  // "Play" takes what is left to x 404
      {120, 73, {82, 120, 241, 73}},
      {212, 100, {21, 212, 241, 100}},  // "Play" moved right to stay 8 clear
      {73, 120, {106, 73, 217, 120}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.browse << " " << c.play);
    EXPECT_EQ(options::sound_buttons(c.browse, c.play), c.placed);
  }
}

}  // namespace
