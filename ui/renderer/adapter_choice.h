#pragma once
// Which of the SDL renderer's drivers ("adapters") a renderer code accepts. Pure.
#include <cstddef>
#include <expected>
#include <span>
#include <string>

#include "ui/renderer/renderer_choice.h"

namespace renderer {

struct Adapter {
  std::string name;         // the OpenGL renderer string, or the driver's own name
  bool software = false;    // the software driver, or OpenGL on a CPU rasteriser (llvmpipe)
  bool can_present = true;  // could draw into the window
  std::string driver_name;  // SDL's driver name ("opengl")
  std::string driver_info;  // the OpenGL version string, if any
};

// "SDL renderer on <name>[ (driver <name>, <info>)][ [software]]".
[[nodiscard]] std::string describe_adapter(const Adapter& adapter);

struct AdapterTestSwitches {
  bool no_hardware = false;    // VORQ_TEST_NO_HARDWARE
  bool software_card = false;  // VORQ_TEST_SOFTWARE_CARD
};

// The index of the adapter that `code` takes, in list order, or the refusal text
// "no <kind> SDL renderer adapter among [<descriptions>]".
[[nodiscard]] std::expected<std::size_t, std::string> choose_adapter(RendererCode code, std::span<const Adapter> adapters,
                                                                     AdapterTestSwitches switches);

// Whether an OpenGL renderer string names a CPU rasteriser.
[[nodiscard]] bool is_software_rasteriser(std::string_view gl_renderer);

}  // namespace renderer
