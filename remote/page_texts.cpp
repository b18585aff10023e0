/*
 * Writes the page texts as compact JSON, with ordered_json keeping the members in the order they
 * are set.
 */
#include "remote/page_texts.h"

#include <nlohmann/json.hpp>

namespace remote {

std::string page_texts_json(const PageTexts& texts) {
  nlohmann::ordered_json j;
  j["lang"] = texts.lang;
  j["rtl"] = texts.rtl;
  j["texts"] = nlohmann::ordered_json::object();
  for (const auto& [key, value] : texts.texts) j["texts"][key] = value;  // std::map: byte order
  // Invalid UTF-8 becomes U+FFFD; the default handler would throw.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace remote
