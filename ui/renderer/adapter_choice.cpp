/*
 * Picks one entry of an adapter list for a renderer code and puts adapters into words.
 * choose_adapter scans the list in order with a test that depends on the code and returns the
 * first match's index, or a refusal that describes the adapters through describe_adapter. Nothing
 * is kept between calls.
 */
#include "ui/renderer/adapter_choice.h"

#include <fmt/format.h>

#include "core/ascii.h"

namespace renderer {

std::string describe_adapter(const Adapter& a) {
  std::string out = fmt::format("{} on {}", kGpuName, a.name);
  if (!a.driver_name.empty() || !a.driver_info.empty()) {
    std::string driver = a.driver_name;
    // Name "opengl" with info "4.6" gives "opengl, 4.6"; if either is empty, the other stands
    // alone without a comma.
    if (!a.driver_info.empty()) driver += (driver.empty() ? "" : ", ") + a.driver_info;
    out += fmt::format(" (driver {})", driver);
  }
  if (a.software) out += " [software]";
  return out;
}

std::expected<std::size_t, std::string> choose_adapter(RendererCode code, std::span<const Adapter> adapters,
                                                       AdapterTestSwitches switches) {
  const auto as_hardware = [&](const Adapter& a) {
    if (!a.can_present) return false;
    // The switches act on separate kinds: software_card lets a software adapter pass as hardware,
    // no_hardware bars the real ones, and with both set only software adapters match.
    return a.software ? switches.software_card : !switches.no_hardware;
  };
  const auto usable_software = [](const Adapter& a) { return a.can_present && a.software; };
  const auto first = [&](auto&& accept) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < adapters.size(); ++i) {
      if (accept(adapters[i])) return i;
    }
    return std::nullopt;
  };
  std::optional<std::size_t> taken;
  std::string_view wanted;
  switch (code) {
    case kAccelerated: taken = first(as_hardware), wanted = "hardware"; break;
    case kSoftware: taken = first(usable_software), wanted = "software"; break;
    case kAnyAdapter:
      taken = first(as_hardware);
      if (!taken) taken = first(usable_software);
      wanted = "usable";
      break;
    // Codes without a case, kOpenGl among them, leave taken empty and end in the refusal.
    default: wanted = "(none wanted)"; break;
  }
  if (taken) return *taken;
  std::string list;
  for (const Adapter& a : adapters) {
    if (!list.empty()) list += "; ";
    list += describe_adapter(a);
  }
  return std::unexpected(fmt::format("no {} {} adapter among [{}]", wanted, kGpuName, list));
}

bool is_software_rasteriser(std::string_view gl_renderer) {
  const std::string lower = ascii::lower(gl_renderer);
  for (std::string_view word : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe"}) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

}  // namespace renderer
