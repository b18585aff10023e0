#include "app/batch/batch_form.h"

#include "app/adding/typed_address.h"
#include "core/white_space.h"
#include "engine/sites/response_inspect.h"

namespace batch {

BatchForm new_batch_form(std::optional<std::string_view> clipboard) {
  BatchForm form;
  if (!clipboard) return form;
  const std::string_view text = white_space::trim(*clipboard);
  if (!app::one_word(text)) return form;  // a list of links goes to the link grabber
  const auto address = url::Url::parse(text);
  if (address && download::is_supported_address(*address)) form.address = std::string(text);
  return form;
}

}  // namespace batch
