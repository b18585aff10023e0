/*
 * Turns the wish for a renderer into an ordered list of candidates and the reason for it.
 * renderer_override takes a name from the arguments or the environment, and if parse_renderer_name
 * knows it, that name decides alone. Otherwise choose_renderers weighs the stored setting against
 * what earlier starts left behind. The word functions supply the text that the marker files hold,
 * and no state is kept between calls.
 */
#include "ui/renderer/renderer_choice.h"

#include <cstdlib>

#include "core/ascii.h"
#include "core/debug_quoted.h"
#include "core/log.h"
#include "core/utf8.h"

namespace renderer {
namespace {

logging::Logger choice_log() { return logging::get("zarodownload::renderer"); }

constexpr std::string_view kNoneSuffix = "-none";

// Compares whole names and expects them in lower case already, which parse_renderer_name sees to.
RendererCode parse_plain_name(std::string_view lower) {
  for (std::string_view n : {"gl", "glow", "opengl"}) {
    if (lower == n) return kOpenGl;
  }
  for (std::string_view n : {"d3d", "gpu", "dx12", "wgpu", "d3d12", "direct3d"}) {
    if (lower == n) return kAccelerated;
  }
  for (std::string_view n : {"warp", "software"}) {
    if (lower == n) return kSoftware;
  }
  return kUnknown;
}

}  // namespace

std::string_view renderer_name(RendererCode code) {
  if (code == kOpenGl) return "OpenGL";
  if (code == kSoftware) return "SDL renderer (software)";
  return kGpuName;
}

std::string_view failure_word(DrawFailure kind) {
  switch (kind) {
    case DrawFailure::no_adapter: return "no-adapter";
    case DrawFailure::no_first_frame: return "no-first-frame";
    case DrawFailure::ended_early: return "ended-early";
    case DrawFailure::lost_twice: return "lost-twice";
    case DrawFailure::other: return "other";
    case DrawFailure::none: break;
  }
  return "";
}

std::string_view failure_variant(DrawFailure kind) {
  switch (kind) {
    case DrawFailure::no_adapter: return "NoAdapter";
    case DrawFailure::no_first_frame: return "NoFirstFrame";
    case DrawFailure::ended_early: return "EndedEarly";
    case DrawFailure::lost_twice: return "LostTwice";
    case DrawFailure::other: return "Other";
    case DrawFailure::none: break;
  }
  return "None";
}

std::optional<DrawFailure> failure_from_word(std::string_view word) {
  // Going through failure_word keeps both directions in step. none is left out because its word is
  // empty and would match an empty first line. A new kind must be added here too, or its records
  // read back as other.
  for (auto kind : {DrawFailure::no_adapter, DrawFailure::no_first_frame, DrawFailure::ended_early,
                    DrawFailure::lost_twice, DrawFailure::other}) {
    if (word == failure_word(kind)) return kind;
  }
  return std::nullopt;
}

std::optional<std::string> renderer_override(std::span<const std::string> args) {
  const char* env = std::getenv("VORQ_RENDERER");
  return renderer_override(args, env ? std::optional<std::string_view>(env) : std::nullopt);
}

std::optional<std::string> renderer_override(std::span<const std::string> args,
                                             std::optional<std::string_view> env_value) {
  std::optional<std::string> value;
  bool switch_seen = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Any number of leading slashes and dashes is dropped, so "/renderer", "--Renderer" and a bare
    // "renderer" are the same switch.
    std::string_view a = args[i];
    while (!a.empty() && (a.front() == '/' || a.front() == '-')) a.remove_prefix(1);
    if (a.size() == 8 && ascii::lower(a) == "renderer") {
      if (i + 1 < args.size()) {
        value = args[i + 1];
        switch_seen = true;
      }
      // The search ends at the first switch. If that is the last argument it has no value, and the
      // environment is used instead.
      break;
    }
  }
  if (!switch_seen && env_value && utf8::valid(*env_value)) value = std::string(*env_value);
  // A blank value after the switch doesn't fall back to the environment: {"/renderer", " "} gives
  // nullopt even when VORQ_RENDERER is set.
  if (!value || ascii::trim(*value).empty()) return std::nullopt;
  return value;
}

RendererCode parse_renderer_name(std::string_view name, bool test_mode) {
  const std::string lower = ascii::lower(name);
  if (RendererCode code = parse_plain_name(lower); code != kUnknown) return code;
  if (lower.ends_with(kNoneSuffix)) {
    RendererCode base = parse_plain_name(std::string_view(lower).substr(0, lower.size() - kNoneSuffix.size()));
    // In test mode "warp-none" gives kNoAdapter, and outside it kUnknown. "opengl-none" is unknown
    // in both, since OpenGL is not one of the bases accepted here.
    if (base == kAccelerated || base == kSoftware) return test_mode ? kNoAdapter : kUnknown;
  }
  return kUnknown;
}

RendererSetting renderer_setting(std::optional<std::uint8_t> stored) {
  // An empty optional never equals a number, so a missing value ends up as automatic, just like a
  // stored 2 or more.
  if (stored == 0) return RendererSetting::opengl;
  if (stored == 1) return RendererSetting::gpu;
  return RendererSetting::automatic;
}

RendererChoice choose_renderers(const ChoiceInputs& in) {
  if (in.override_name) {
    const RendererCode code = parse_renderer_name(*in.override_name, in.test_mode);
    if (code != kUnknown) {
      RendererChoice c;
      // OpenGL backs up the other overrides, and any adapter backs up OpenGL. This branch returns
      // without touching write_starting_marker and watch_opengl, which keep their defaults.
      c.candidates = code == kOpenGl ? std::vector<RendererCode>{kOpenGl, kAnyAdapter}
                                     : std::vector<RendererCode>{code, kOpenGl};
      c.reason = RendererReason::testing_override;
      return c;
    }
    choice_log().warn("unknown renderer {} (here: opengl, direct3d, software): not used", debug_text::quoted(*in.override_name));
  }
  RendererChoice c;
  using S = RendererSetting;
  // Must come before the plain gpu case, which would put the failed renderer first again. An
  // earlier failure counts only under the gpu setting, and a slow OpenGL only under automatic.
  if (in.setting == S::gpu && in.failed_before) {
    c.candidates = {kOpenGl, kAnyAdapter};
    c.reason = RendererReason::failed_before;
  } else if (in.setting == S::automatic && in.opengl_slow) {
    c.candidates = {kSoftware, kOpenGl};
    c.reason = RendererReason::opengl_slow;
  } else if (in.setting == S::gpu) {
    c.candidates = {kAccelerated, kOpenGl, kSoftware};
    c.reason = RendererReason::user_choice;
  } else if (in.setting == S::opengl) {
    c.candidates = {kOpenGl, kAnyAdapter};
    c.reason = RendererReason::user_choice;
  } else {
    c.candidates = {kOpenGl, kAnyAdapter};
    c.reason = RendererReason::automatic;
  }
  c.write_starting_marker = c.candidates.front() == kAccelerated;
  // A user who chose OpenGL gets the same candidates as automatic but no watch, so this flag can't
  // be derived from the list alone.
  c.watch_opengl = in.setting == S::automatic && !in.opengl_slow && c.candidates.front() == kOpenGl;
  return c;
}

std::string renderer_reason_text(RendererReason reason, std::string_view failure_detail) {
  switch (reason) {
    case RendererReason::user_choice: return "chosen in View → Draw with";
    case RendererReason::automatic: return "the default here";
    case RendererReason::testing_override: return "the testing override (/renderer, VORQ_RENDERER)";
    case RendererReason::failed_before: return fmt::format("{} failed here before: {}", kGpuName, failure_detail);
    case RendererReason::opengl_slow:
      // Named as the candidate it puts first, so the family name isn't followed by "renderer" twice.
      return fmt::format("OpenGL was too slow to its first frame here: the {} first, OpenGL if it can't",
                         renderer_name(kSoftware));
  }
  return {};
}

}  // namespace renderer
