#pragma once
// Which renderers the window tries, in which order, and why. Pure apart from renderer_override
// (reads VORQ_RENDERER) and choose_renderers' logging.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace renderer {

// One byte. 0, 1 and 2 draw through the SDL renderer (0 accelerated, 1 software, 2 accelerated
// else software), 3 is the test-only "no adapter", 255 is OpenGL. 254 marks an unknown name.
using RendererCode = std::uint8_t;
inline constexpr RendererCode kAccelerated = 0;
inline constexpr RendererCode kSoftware = 1;
inline constexpr RendererCode kAnyAdapter = 2;
inline constexpr RendererCode kNoAdapter = 3;
inline constexpr RendererCode kUnknown = 254;
inline constexpr RendererCode kOpenGl = 255;

enum class RendererReason : std::uint8_t {
  user_choice = 0,
  automatic = 1,
  testing_override = 2,
  failed_before = 3,
  opengl_slow = 4,
};

// The kind of a recorded failure of the SDL renderer; 255 means none.
enum class DrawFailure : std::uint8_t {
  no_adapter = 0,
  no_first_frame = 1,
  ended_early = 2,
  lost_twice = 3,
  other = 4,
  none = 255,
};

struct RendererChoice {
  std::vector<RendererCode> candidates;  // never empty
  bool write_starting_marker = false;
  bool watch_opengl = false;
  RendererReason reason = RendererReason::automatic;
  bool operator==(const RendererChoice&) const = default;
};

// The renderer's name in texts: "OpenGL", "SDL renderer (software)" for 1, else "SDL renderer".
[[nodiscard]] std::string_view renderer_name(RendererCode code);
// The family name used in failure texts: "SDL renderer".
inline constexpr std::string_view kGpuName = "SDL renderer";

// "no-adapter" ... "other"; "" for none.
[[nodiscard]] std::string_view failure_word(DrawFailure kind);
// "NoAdapter" ... "Other"; "None" for none.
[[nodiscard]] std::string_view failure_variant(DrawFailure kind);
[[nodiscard]] std::optional<DrawFailure> failure_from_word(std::string_view word);

// The override from the arguments ("/renderer NAME", any number of leading '/' and '-', the
// switch in any ASCII case), else VORQ_RENDERER; blank values count as none.
[[nodiscard]] std::optional<std::string> renderer_override(std::span<const std::string> args);
// The same with the variable's value given (nullopt = unset), for tests.
[[nodiscard]] std::optional<std::string> renderer_override(std::span<const std::string> args,
                                                           std::optional<std::string_view> env_value);

// ASCII lower case, compared whole; kUnknown for names of no renderer. `test_mode` enables the
// "-none" names, which give kNoAdapter.
[[nodiscard]] RendererCode parse_renderer_name(std::string_view name, bool test_mode);

// The setting byte as stored: 0 OpenGL, 1 the SDL renderer, anything else (and none) automatic.
enum class RendererSetting : std::uint8_t { opengl, gpu, automatic };
[[nodiscard]] RendererSetting renderer_setting(std::optional<std::uint8_t> stored);

struct ChoiceInputs {
  RendererSetting setting = RendererSetting::automatic;
  std::optional<std::string> override_name;
  bool failed_before = false;
  bool opengl_slow = false;  // "opengl-slow.txt" exists
  bool test_mode = false;
};
// The decision table. Logs a warning for an unknown override name.
[[nodiscard]] RendererChoice choose_renderers(const ChoiceInputs& in);

// The reason's text; `failure_detail` fills the failed-before text.
[[nodiscard]] std::string renderer_reason_text(RendererReason reason, std::string_view failure_detail = {});

}  // namespace renderer
