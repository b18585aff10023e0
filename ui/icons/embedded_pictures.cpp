/*
 * Hands out the generated picture tables as spans, so callers walk the compiled-in data without a
 * copy.
 */
#include "ui/icons/embedded_pictures.h"

namespace icons {

// Generated tables (embed_pictures.cmake).
extern const EmbeddedPicture kBuiltinSetPictures[];
// The array is declared without a bound, so its length cannot be worked out here; the count must
// come from the same generated table, or the span would end in the wrong place.
extern const std::size_t kBuiltinSetPictures_count;
extern const EmbeddedSetPicture kIconSetPictures[];
extern const std::size_t kIconSetPictures_count;
extern const EmbeddedPicture kSmallIconPictures[];
extern const std::size_t kSmallIconPictures_count;
extern const EmbeddedPicture kNamedPictures[];
extern const std::size_t kNamedPictures_count;

std::span<const EmbeddedPicture> builtin_set_pictures() { return {kBuiltinSetPictures, kBuiltinSetPictures_count}; }
std::span<const EmbeddedSetPicture> icon_set_pictures() { return {kIconSetPictures, kIconSetPictures_count}; }
std::span<const EmbeddedPicture> small_icon_pictures() { return {kSmallIconPictures, kSmallIconPictures_count}; }
std::span<const EmbeddedPicture> named_pictures() { return {kNamedPictures, kNamedPictures_count}; }

}  // namespace icons
