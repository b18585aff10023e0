#pragma once
// The public key blocks built into the program from tools/keys/ (empty when not supplied).

#include <string_view>

namespace pinned_keys {

extern const std::string_view kYtDlp;
extern const std::string_view kGalleryDl;
extern const std::string_view kRelease;

}  // namespace pinned_keys
