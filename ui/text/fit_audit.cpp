#include "ui/text/fit_audit.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace text {
namespace {

std::string one_line(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' || text[i] == '\r') {
      out += " / ";
    } else {
      out += text[i];
    }
  }
  return out;
}

struct Painted {
  int layer;
  TextBox visible;
  std::string text;
  bool picture = false;
};

// Whether two visible boxes overlap by more than a sliver: over 2 pixels across and over half the
// lower one's height.
bool fit_overlapping(const TextBox& a, const TextBox& b) {
  const float dx = std::min(a.right, b.right) - std::max(a.left, b.left);
  const float dy = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  const float lower = std::min(a.bottom - a.top, b.bottom - b.top);
  return dx > 2 && dy > lower / 2;
}

TextBox fit_visible_part(const TextBox& b, const TextBox& clip) {
  return {std::max(b.left, clip.left), std::max(b.top, clip.top), std::min(b.right, clip.right),
          std::min(b.bottom, clip.bottom)};
}

}  // namespace

struct FitAudit::Impl {
  std::mutex mutex;
  std::ofstream file;
  std::set<std::string> reported_clip;
  std::set<std::string> overlap_lines;
  std::map<std::uint64_t, std::pair<std::uint64_t, std::vector<Painted>>> frames;

  // What a window painted so far in `frame` (its earlier frame's paint forgotten).
  std::vector<Painted>& painted_in(std::uint64_t viewport, std::uint64_t frame) {
    auto& [seen_frame, painted] = frames[viewport];
    if (seen_frame != frame) {
      seen_frame = frame;
      painted.clear();
    }
    return painted;
  }
};

FitAudit::FitAudit(std::optional<std::filesystem::path> path) : impl_(nullptr) {
  if (!path || path->empty()) return;
  impl_ = new Impl;
  impl_->file.open(*path, std::ios::out | std::ios::trunc);
  if (!impl_->file) {
    delete impl_;
    impl_ = nullptr;
  }
}

FitAudit::~FitAudit() { delete impl_; }

bool FitAudit::on() const { return impl_ != nullptr; }

void FitAudit::check(std::string_view language, std::string_view text, TextBox b, TextBox clip, int layer,
                     std::uint64_t viewport, std::uint64_t frame) {
  if (!impl_) return;
  std::lock_guard lock(impl_->mutex);
  if ((b.left < clip.left - 1 || b.right > clip.right + 1) && impl_->reported_clip.insert(std::string(text)).second) {
    impl_->file << fmt::format("{}\t{}..{} in {}..{}\t{}\n", language, b.left, b.right, clip.left, clip.right,
                               one_line(text));
  }
  const TextBox v = fit_visible_part(b, clip);
  std::vector<Painted>& painted = impl_->painted_in(viewport, frame);
  if (v.right - v.left <= 0 || v.bottom - v.top <= 0) return;
  for (const Painted& p : painted) {
    if (p.picture) {
      if (!fit_overlapping(p.visible, v)) continue;
      std::string line = fmt::format("{}\tover a picture\t{} | {}", language, p.text, one_line(text));
      if (impl_->overlap_lines.insert(line).second) impl_->file << line << '\n';
      continue;
    }
    if (p.layer != layer || p.text == text) continue;
    if (fit_overlapping(p.visible, v)) {
      std::string line = fmt::format("{}\toverlap\t{} | {}", language, one_line(p.text), one_line(text));
      if (impl_->overlap_lines.insert(line).second) impl_->file << line << '\n';
    }
  }
  painted.push_back({layer, v, std::string(text)});
  impl_->file.flush();
}

void FitAudit::check_direction(std::string_view language, std::string_view text) {
  if (!impl_) return;
  std::lock_guard lock(impl_->mutex);
  std::string line = fmt::format("{}\tleft to right\t{}", language, one_line(text));
  if (impl_->overlap_lines.insert(line).second) {
    impl_->file << line << '\n';
    impl_->file.flush();
  }
}

void FitAudit::check_picture(std::string_view language, std::string_view picture, TextBox box, TextBox clip,
                             std::uint64_t viewport, std::uint64_t frame) {
  if (!impl_) return;
  std::lock_guard lock(impl_->mutex);
  const TextBox v = fit_visible_part(box, clip);
  std::vector<Painted>& painted = impl_->painted_in(viewport, frame);
  if (v.right - v.left <= 0 || v.bottom - v.top <= 0) return;
  for (const Painted& p : painted) {
    if (p.picture || !fit_overlapping(p.visible, v)) continue;
    std::string line = fmt::format("{}\tover a picture\t{} | {}", language, picture, one_line(p.text));
    if (impl_->overlap_lines.insert(line).second) impl_->file << line << '\n';
  }
  painted.push_back({0, v, std::string(picture), true});
  impl_->file.flush();
}

namespace {
std::mutex g_language_mutex;
std::string g_language;
}  // namespace

void set_audit_language(std::string code) {
  std::lock_guard lock(g_language_mutex);
  g_language = std::move(code);
}

std::string audit_language() {
  std::lock_guard lock(g_language_mutex);
  return g_language;
}

FitAudit& fit_audit() {
  static FitAudit audit = [] {
    const char* v = std::getenv("VORQ_FIT_AUDIT");
    return FitAudit(v && *v ? std::optional<std::filesystem::path>(v) : std::nullopt);
  }();
  return audit;
}

}  // namespace text
