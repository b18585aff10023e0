/*
 * Runs yt-dlp to list a playlist and collects its entries while it is still working. list_entries
 * starts the process and a detached reader thread, which turns each output line into an entry and
 * adds it to the ListingState that the handle reads from. The handle and the thread share two
 * objects, each with its own mutex: the state, and the slot that holds the process. The two locks
 * are not held together. The listing ends when the output does, at a limit, or when stop() takes
 * the process away.
 */
#include "tools/playlist/listing.h"

#include "core/ascii.h"
#include "core/utf8.h"
#include "tools/video/answer_records.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <mutex>
#include <thread>

namespace playlist {

// Shared by the reader thread and the handle; `mu` guards both other members. Entries are only
// appended, so a position a caller has read up to stays valid.
struct ListingState {
  std::mutex mu;
  ListingStatus status;
  std::vector<PlaylistEntry> entries;
};

namespace {

constexpr std::size_t kMaxLine = 262144;
// The entry lines read at most, together: 20,000 entries of the usual 2 KB or so fit many times
// over, but 20,000 of kMaxLine would not fit in memory.
constexpr std::size_t kMaxListingBytes = 64 * 1024 * 1024;
// How long an exit can go unnoticed, as wait_for_end polls for it.
constexpr auto kExitPoll = std::chrono::milliseconds(100);

// The listing's end: the process's failure text when it exited with another code than 0.
std::optional<std::string> wait_for_end(video::ProcessSlot& slot) {
  for (;;) {
    {
      std::lock_guard lock(slot.mu);
      // An empty slot means stop() has taken the process, which is not reported as a failure.
      if (!slot.process) return std::nullopt;
      auto code = slot.process->exit_code();
      // There are two layers here: no outer value means the exit code could not be asked for, and
      // an empty inner one means the process still runs.
      if (!code) return std::nullopt;
      if (*code) {
        std::optional<std::string> failure;
        if (**code != 0) failure = proc::describe(slot.process->failure());
        slot.process.reset();
        return failure;
      }
    }
    // The sleep is outside the lock, so stop() can take the process between two polls.
    std::this_thread::sleep_for(kExitPoll);
  }
}

// Body of the reader thread. It owns the output and the cookie file, and shares the state and the
// slot, so it can finish after the handle is gone.
void read_listing(proc::ToolProcess::Output output, std::unique_ptr<proc::CookieFile> cookie_file, std::shared_ptr<ListingState> state,
                  std::shared_ptr<video::ProcessSlot> slot, std::uint64_t first, std::string page) {
  std::uint64_t running = first;
  bool reading = true;
  std::size_t read_bytes = 0;
  const auto take_line = [&](std::string_view line) {
    // Lines count here before they are parsed, so output that yields no entry uses up the limit
    // too.
    read_bytes += line.size();
    if (read_bytes > kMaxListingBytes) {
      std::lock_guard lock(state->mu);
      state->status.limit_reached = true;
      reading = false;
      return false;
    }
    auto listed = entry_from_line(line, running, page);
    // An unreadable line is skipped and the reading goes on.
    if (!listed) return true;
    std::lock_guard lock(state->mu);
    // While this thread reads, only stop() sets `done`; entries that arrive after it are dropped.
    if (state->status.done) {
      reading = false;
      return false;
    }
    // The limit is noticed at the entry after the last one kept: a list of exactly kMaxEntries
    // ends without limit_reached.
    if (state->entries.size() >= kMaxEntries) {
      state->status.limit_reached = true;
      reading = false;
      return false;
    }
    auto& s = state->status;
    // The first line that carries a count or a title that isn't blank settles it; later lines
    // don't change it.
    if (!s.count) s.count = listed->count;
    if (!s.title && listed->playlist_title && !ascii::trim(*listed->playlist_title).empty()) {
      s.title = listed->playlist_title;
    }
    state->entries.push_back(std::move(listed->entry));
    s.seen = state->entries.size();
    ++running;
    return true;
  };
  proc::LineSplitter lines(kMaxLine);
  (void)proc::read_output(output, [&](std::string_view piece) { return lines.feed(piece, take_line); });
  // The last line may lack its line feed. It is not wanted once take_line has ended the reading.
  if (reading) lines.finish(take_line);
  output = {};

  bool limit_reached = false;
  {
    std::lock_guard lock(state->mu);
    limit_reached = state->status.limit_reached;
  }
  // At a limit yt-dlp may still have much to list, and the wait below would last until it was
  // through.
  if (limit_reached) {
    std::lock_guard lock(slot->mu);
    if (slot->process) slot->process->kill_group();
  }
  const auto failure = wait_for_end(*slot);
  {
    std::lock_guard lock(slot->mu);
    slot->process.reset();
  }
  {
    std::lock_guard lock(state->mu);
    // After a limit the process was killed by this thread, so its failure text says nothing about
    // the listing.
    if (!state->status.limit_reached) state->status.error = failure;
    // Set under the same lock as the error, so a caller that sees this end also sees its reason.
    state->status.done = true;
  }
  // The cookie file is kept until here because yt-dlp may need it for as long as it runs.
  cookie_file.reset();
}

}  // namespace

// (0, none) gives "1:", (3, 7) gives "3:7" and (5, 2) gives "5:5".
std::string range_text(std::uint64_t first, std::optional<std::uint64_t> last) {
  first = std::max<std::uint64_t>(first, 1);
  if (last) return std::to_string(first) + ":" + std::to_string(std::max(first, *last));
  return std::to_string(first) + ":";
}

// Sets `running` only when the line yields an entry, so a refused line leaves the numbering as it
// was.
std::optional<ListedLine> entry_from_line(std::string_view line, std::uint64_t& running, std::string_view page) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  auto raw = video::read_raw_entry(utf8::lossy(line));
  if (!raw) return std::nullopt;
  const auto web = [](const std::optional<std::string>& a) {
    return a && (a->starts_with("http://") || a->starts_with("https://"));
  };
  // An unresolved entry's url is its own page; a resolved one's url is its media, used only when
  // its page is the listed one.
  const bool unresolved = raw->type && (*raw->type == "url" || *raw->type == "url_transparent");
  const auto same_page = [&](std::string_view a) {
    const auto bare = [](std::string_view x) {
      while (x.ends_with('/')) x.remove_suffix(1);
      return x;
    };
    return !page.empty() && bare(a) == bare(page);
  };
  const bool own_page = web(raw->webpage_url) && !same_page(*raw->webpage_url);
  // In order: the url of an unresolved entry, a page of its own, the media url, and last the
  // listed page itself. The final choice may still be no web address, which the check below
  // refuses.
  const auto& address = (unresolved && web(raw->url)) ? raw->url
                        : own_page                     ? raw->webpage_url
                        : web(raw->url)                ? raw->url
                                                       : raw->webpage_url;
  if (!web(address)) return std::nullopt;
  ListedLine out;
  auto& e = out.entry;
  e.address = *address;
  const auto trimmed = raw->title ? ascii::trim(*raw->title) : std::string_view{};
  // The title falls back to the id and then to the address.
  e.title = !trimmed.empty() ? std::string(trimmed) : raw->id ? *raw->id : e.address;
  static constexpr std::string_view kGoneTitles[] = {"[Unavailable video]", "[Private video]", "[Deleted video]"};
  static constexpr std::string_view kClosed[] = {"private", "needs_auth", "premium_only", "subscriber_only"};
  // The placeholder titles are compared whole, so a video that merely has such words in its title
  // stays available.
  e.unavailable = std::find(std::begin(kGoneTitles), std::end(kGoneTitles), e.title) != std::end(kGoneTitles) ||
                  (raw->availability &&
                   std::find(std::begin(kClosed), std::end(kClosed), *raw->availability) != std::end(kClosed));
  // A NaN, infinite or negative duration is left unset, which also keeps entries comparable with
  // ==.
  if (raw->duration && std::isfinite(*raw->duration) && *raw->duration >= 0) e.duration = raw->duration;
  // An entry's own number moves the count along: with `running` at 4 and an index of 7, this entry
  // is 7 and the caller goes on at 8.
  if (raw->playlist_index) running = *raw->playlist_index;
  e.index = running;
  out.count = raw->playlist_count;
  out.playlist_title = raw->playlist_title;
  return out;
}

std::expected<ListingHandle, proc::ToolError> list_entries(const std::filesystem::path& ytdlp,
                                                           const std::string& address,
                                                           const proc::PageRequest& request, std::uint64_t first,
                                                           std::optional<std::uint64_t> last) {
  // range_text does the same to its copy; it is repeated because `first` also numbers the entries
  // in the reader thread.
  first = std::max<std::uint64_t>(first, 1);
  // --flat-playlist lists without resolving each video, and --lazy-playlist lets entries come out
  // as they are found.
  std::vector<std::string> args = {"--flat-playlist", "--lazy-playlist", "-j", "--playlist-items",
                                   range_text(first, last), "--no-warnings"};
  auto extras = proc::request_extras(request, address);
  if (!extras) return std::unexpected(extras.error());
  args.insert(args.end(), extras->args.begin(), extras->args.end());
  auto command = proc::ytdlp_command(ytdlp, args, address);
  if (!command) return std::unexpected(command.error());
  auto process = proc::ToolProcess::spawn(*command, "yt-dlp");
  if (!process) return std::unexpected(process.error());
  // The output is taken before the process moves into the slot, where stop() may remove it at any
  // time.
  auto output = (*process)->take_output();
  auto slot = std::make_shared<video::ProcessSlot>();
  slot->process = std::move(*process);
  auto state = std::make_shared<ListingState>();
  std::thread(read_listing, std::move(output), std::move(extras->cookie_file), state, slot, first, address).detach();
  return ListingHandle(std::move(state), std::move(slot));
}

ListingHandle::ListingHandle(std::shared_ptr<ListingState> state, std::shared_ptr<video::ProcessSlot> slot)
    : state_(std::move(state)), slot_(std::move(slot)) {}

ListingHandle::~ListingHandle() {
  // A handle that was moved from has no state and must not stop the listing it gave away.
  if (state_) stop();
}

std::vector<PlaylistEntry> ListingHandle::entries_since(std::size_t position) const {
  std::lock_guard lock(state_->mu);
  // Being past the end is normal for a caller that polls and has seen all entries so far.
  if (position >= state_->entries.size()) return {};
  return {state_->entries.begin() + static_cast<std::ptrdiff_t>(position), state_->entries.end()};
}

ListingStatus ListingHandle::status() const {
  std::lock_guard lock(state_->mu);
  return state_->status;
}

void ListingHandle::stop() {
  {
    std::unique_ptr<proc::ToolProcess> process;
    {
      std::lock_guard lock(slot_->mu);
      // Taking the process out under the lock makes a second stop() harmless and keeps the kill
      // itself outside the lock. The reader then finds the slot empty and ends its wait.
      process = std::move(slot_->process);
    }
    if (process) process->kill_group();
  }
  std::lock_guard lock(state_->mu);
  state_->status.done = true;
}

}  // namespace playlist
