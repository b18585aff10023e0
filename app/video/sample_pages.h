#pragma once
// The video window opened with built-in sample answers, as if a look-up had just finished: a talk
// with subtitles, the same talk as separate sound and picture streams, and a playlist of six
// entries. The addresses are on the reserved example domain, so nothing is ever fetched. UI thread.

#include <string_view>

namespace app {

struct App;

// True when `name` is one of "video-subs", "video-adaptive", "video-playlist" (whose argument
// picks the quality preset by its index) and "video-helpers" (the Helpers window over the video
// window); the window is open with its sample then.
bool open_sample_video_page(App& app, std::string_view name, std::string_view argument);

}  // namespace app
