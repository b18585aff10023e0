#pragma once
// Proof that the chosen renderer draws: the first frame, the two watch threads that restart the
// program when it never comes, the device-loss rule and the restart itself.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace renderer {

// Flags shared by the UI thread and the watch threads.
struct WatchFlags {
  std::atomic<bool> first_frame_seen{false};
  std::atomic<bool> attempt_is_gpu{false};
  std::atomic<bool> opengl_armed{false};
  std::atomic<bool> loss_simulated{false};
};
[[nodiscard]] WatchFlags& watch_flags();

// What the rest of the program offers the renderer; each may be empty. Set before the window
// starts, from the UI thread; read from any thread.
struct RendererHooks {
  // The freeze watchdog learns that the first frame was drawn.
  std::function<void()> first_frame_drawn;
  // The crash monitor learns the renderer in use ("<description> — <reason>").
  std::function<void(const std::string&)> note_renderer;
  // The crash monitor learns that the coming exit is no crash.
  std::function<void()> note_closing;
  // Saves the list and the running downloads' state files, giving up at the deadline. Runs on the
  // restarting thread (a watch, or the UI thread after a device loss) before the process ends.
  std::function<void(std::chrono::steady_clock::time_point deadline)> save_before_restart;
};
void set_renderer_hooks(RendererHooks hooks);
[[nodiscard]] const RendererHooks& renderer_hooks();

inline constexpr std::chrono::seconds kGpuWatchLimit{10};
inline constexpr std::chrono::seconds kOpenGlWatchLimit{7};
inline constexpr std::chrono::milliseconds kWatchPoll{100};
inline constexpr std::chrono::seconds kRestartSaveDeadline{3};

enum class WatchStep { wait, end, fire };
// One poll of a watch: fire when `counted` renderer time reached `limit` while the watch still
// applies (no first frame, the attempt still watched); end when it no longer applies.
[[nodiscard]] WatchStep watch_step(std::optional<std::chrono::steady_clock::duration> counted, bool first_frame_seen,
                                   bool still_watched, std::chrono::steady_clock::duration limit);

// Threads "first frame watch" and "OpenGL first frame watch"; a thread that cannot start leaves
// its watch out.
void start_gpu_watch();
void start_opengl_watch();

// Called at the end of every frame's UI update with whether the toolkit has completed a frame.
// Resumes the clock; the first time a frame completed, freezes it, logs and clears the starting
// marker.
void first_frame_seen(bool frame_completed, bool test_no_first_frame);

// The device-loss rule: the text of "direct3d-lost" (nullopt when missing) and the time now in
// whole seconds since 1970 decide whether this is the second loss within 10 minutes.
[[nodiscard]] bool second_loss_within_window(std::optional<std::string_view> lost_file, std::int64_t now_seconds);
// The graphics device was lost (`reason_name` "Unknown" or "Destroyed"). Ignores a loss that the
// program caused itself unless simulated; otherwise records it and restarts. UI thread.
void device_lost(std::string_view reason_name, std::string_view message);

// What a restart starts: the program's own executable with "/updated". Tests replace it.
struct RestartTarget {
  std::filesystem::path program;  // empty: /proc/self/exe
  std::vector<std::string> args{"/updated"};
};
void set_restart_target(RestartTarget target);

// Saves through the hook (bounded by kRestartSaveDeadline), starts the program again without
// VORQ_RENDERER, tells the crash monitor it is no crash and ends the process with exit code 1.
[[noreturn]] void restart_program(std::string_view reason);

}  // namespace renderer
