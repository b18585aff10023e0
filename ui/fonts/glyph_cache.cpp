/*
 * Keeps glyph images in a list ordered by use, with an index from key to list node, so a hit costs
 * one hash lookup and a relink. A miss rasterises, goes in at the front and evicts from the back
 * until the byte total fits. List, index and total must change together.
 */
#include "ui/fonts/glyph_cache.h"

#include <map>
#include <mutex>

namespace fonts {
namespace {

// The list node, the index node and the vector's own fields, roughly.
constexpr std::size_t kEntryOverhead = 128;
constexpr std::size_t kProgramBudget = std::size_t{8} << 20;

}  // namespace

std::size_t GlyphKeyHash::operator()(const GlyphKey& k) const noexcept {
  std::uint64_t h = (std::uint64_t{k.face} << 40) ^ (std::uint64_t{k.size} << 24) ^ k.glyph;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return static_cast<std::size_t>(h);
}

GlyphCache::GlyphCache(std::size_t budget_bytes) : budget_(budget_bytes) {}

std::size_t GlyphCache::cost(const GlyphImage& image) { return image.alpha.size() + kEntryOverhead; }

const GlyphImage& GlyphCache::get(const GlyphKey& key, const std::function<GlyphImage()>& rasterise) {
  if (auto it = index_.find(key); it != index_.end()) {
    // Splicing relinks the node without copying, so the iterator stored in the index stays valid.
    order_.splice(order_.begin(), order_, it->second);
    return it->second->image;
  }
  ++rasterised_;
  order_.push_front(Entry{key, rasterise()});
  order_.front().image.alpha.shrink_to_fit();
  index_.emplace(key, order_.begin());
  bytes_ += cost(order_.front().image);
  // Stopping at one entry lets an image larger than the whole budget stay until the next miss.
  while (bytes_ > budget_ && order_.size() > 1) {
    const Entry& last = order_.back();
    bytes_ -= cost(last.image);
    // The key lives in the list node, so the index entry goes first.
    index_.erase(last.key);
    order_.pop_back();
  }
  return order_.front().image;
}

void GlyphCache::drop_if(const std::function<bool(const GlyphKey&)>& drop) {
  for (auto it = order_.begin(); it != order_.end();) {
    if (!drop(it->key)) {
      ++it;
      continue;
    }
    bytes_ -= cost(it->image);
    index_.erase(it->key);
    it = order_.erase(it);
  }
}

GlyphCache& glyph_cache() {
  static GlyphCache cache(kProgramBudget);
  return cache;
}

std::uint32_t face_number(const std::filesystem::path& file) {
  static std::mutex lock;
  static std::map<std::filesystem::path, std::uint32_t> numbers;
  const std::scoped_lock hold(lock);
  // Numbers start at 1; a known path keeps its own.
  return numbers.try_emplace(file, static_cast<std::uint32_t>(numbers.size() + 1)).first->second;
}

}  // namespace fonts
