#pragma once
// The background update of yt-dlp: the first time in a run that a video window opens while yt-dlp
// is installed, its installer runs once on the App's runtime with the network settings of the
// moment. It brings an own copy up to the newest release and leaves a program the user registered
// alone; success says nothing, a failure is one line on standard error. UI thread.

namespace app {
struct App;
}

namespace videodlg {

// Starts the check unless one was started in this run; nothing without a runtime, a tools folder
// or an installed yt-dlp (a later opening tries again).
void start_ytdlp_update_check(app::App& app);

}  // namespace videodlg
