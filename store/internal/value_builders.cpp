/*
 * Turns text, paths and floats into JSON values, replacing or escaping what JSON cannot hold.
 */
#include "store/internal/value_builders.h"

#include "core/utf8.h"
#include <array>
#include <cmath>

#include "store/internal/stored_text.h"

namespace store::detail {

json::Value text_value(std::string_view s) {
  if (utf8::valid(s)) return json::Value::string(std::string(s), {});
  return json::Value::string(valid_text(s), {});
}

json::Value path_value(const std::filesystem::path& p) { return json::Value::string(path_to_text(p), {}); }

json::Value f32_value(float f) {
  // JSON has no form for NaN or infinity.
  if (!std::isfinite(f)) return null_value();
  std::array<char, 32> buffer{};
  // The shortest form of a float fits easily in 32 bytes, so ec is not looked at.
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), f);
  std::string text(buffer.data(), end);
  // A whole number keeps a fraction so it reads as a float again ("120.0").
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return json::Value::number(std::move(text), {});
}

}  // namespace store::detail
