/*
 * Moves secrets of the settings into the credential store through one worker thread, and hands out
 * "keychain:" references to stand in for them. A sealing pass calls reference_for for its secrets,
 * then finish_sealing, and prune_after_save once the save has succeeded; these only change maps
 * and flags under mutex_ and wake run(). The worker releases mutex_ around its backend calls and
 * takes it again to record the outcome, which the next pass reads. Callers that need an answer,
 * open_reference and wait_idle, sleep on idle_ until the worker has got there.
 */
#include "settings/keychain.h"

#include <pthread.h>

#include <cstdlib>
#include <cstdio>
#include <utility>

#include "core/lower_case.h"
#include "process/process_values.h"
#include "core/log.h"
#include "core/utf8.h"
#include "ipc/data_folder.h"

namespace secrets {

// One request from open_reference to the worker. Both hold it by shared_ptr, so it outlives
// whichever lets go first; `done` and `result` are touched under mutex_ only.
struct Keychain::Lookup {
  Entry entry;
  bool done = false;
  std::expected<std::optional<std::string>, std::string> result = std::optional<std::string>{};
};

namespace {

constexpr std::string_view kRefPrefix = "keychain:";
constexpr std::size_t kMaxReports = 64;

// The entry key of a reference: the part of the target after the scope tag. Log lines name
// entries by it alone.
std::string key_of(const Entry& e) { return e.target.substr(e.target.find('/') + 1); }

}  // namespace

Keychain::Keychain(std::unique_ptr<KeyringBackend> backend, KeychainConfig config)
    : backend_(std::move(backend)), config_(std::move(config)) {
  // `portable` is neither unknown nor unavailable, so run() doesn't probe for it but still looks
  // up references that the settings already contain.
  if (!config_.enabled) status_ = StorageStatus::portable;
}

Keychain::~Keychain() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so a thread that has just tested its wait condition can't miss the
    // notification and sleep on.
    stop_ = true;
  }
  wake_.notify_all();
  idle_.notify_all();
  // A store that doesn't answer (a Secret Service that never starts) would hold the worker, and
  // the program's end with it, for the bus's whole time-out.
  if (backend_) backend_->cancel();
  // Joined with mutex_ released, since the worker has to take it again to leave its loop.
  if (worker_.joinable()) worker_.join();
}

StorageStatus Keychain::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

StorageStatus Keychain::poll_status() {
  std::unique_lock lock(mutex_);
  if (status_ == StorageStatus::unknown && config_.enabled && config_.worker_allowed && !stop_) {
    probe_requested_ = true;
    wake_worker(lock);
  }
  return status_;
}

std::uint64_t Keychain::stored_count() const {
  std::lock_guard lock(mutex_);
  return stored_count_;
}

bool Keychain::busy() const {
  std::lock_guard lock(mutex_);
  return busy_ || !lookups_.empty() || !queued_.empty() || prune_requested_ || probe_requested_;
}

std::vector<std::string> Keychain::reports() const {
  std::lock_guard lock(mutex_);
  return reports_;
}

// The caller holds mutex_, as reports_ is changed here.
void Keychain::report(std::string line, bool problem) {
  const auto logger = logging::get("zarodownload::secrets");
  if (problem) {
    logger.warn("{}", line);
  } else {
    logger.info("{}", line);
  }
  // At 64 lines the oldest makes room first, so the list never grows past kMaxReports.
  if (reports_.size() == kMaxReports) reports_.erase(reports_.begin());
  reports_.push_back(std::move(line));
}

std::string Keychain::open_reference(std::string_view text) {
  const auto entry = parse_keychain_ref(text);
  if (!entry) return {};
  std::unique_lock lock(mutex_);
  // This error stands when the worker may not run, or when stop_ ends the wait before an answer.
  std::expected<std::optional<std::string>, std::string> result = std::unexpected("the sign-in worker is off");
  if (config_.worker_allowed && !stop_) {
    auto lookup = std::make_shared<Lookup>();
    lookup->entry = *entry;
    lookups_.push_back(lookup);
    wake_worker(lock);
    idle_.wait(lock, [&] { return lookup->done || stop_; });
    if (lookup->done) result = std::move(lookup->result);
  }
  if (result && *result) {
    // Remembered as confirmed, so the next sealing pass gets the reference back for an unchanged
    // secret without a new write.
    confirmed_[*entry] = **result;
    return **result;
  }
  // An absent entry ends up here just like a failed read. The text is filed under the bare entry
  // key, because that is what reference_for knows when the field comes back empty.
  kept_references_[key_of(*entry)] = std::string(text);
  report("sign-ins: " + key_of(*entry) + " can't be read from the keychain (" +
         (result ? std::string("no such entry") : result.error()) + "); its reference is kept");
  return {};
}

bool Keychain::holds_unread_reference(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return kept_references_.contains(std::string(key));
}

std::optional<std::string> Keychain::reference_for(SealContext& context, const std::string& key,
                                                   const std::function<std::string()>& label,
                                                   const std::string& secret) {
  std::unique_lock lock(mutex_);
  // An empty secret may stand for one that couldn't be read. Its old reference is returned as it
  // was, and its entry counts as referenced so that prune leaves it alone. This comes before the
  // `enabled` test, so a portable copy keeps such references too.
  if (secret.empty()) {
    auto kept = kept_references_.find(key);
    if (kept == kept_references_.end()) return std::nullopt;
    if (auto entry = parse_keychain_ref(kept->second)) context.referenced.insert(*entry);
    return kept->second;
  }
  if (!config_.enabled) return std::nullopt;
  // With tag "0a1b2c3d" and key "debrid/3" the target is "0a1b2c3d/debrid/3".
  const Entry entry{config_.service, config_.tag + "/" + key};
  // Marked even when the secret is sealed this time, so a prune doesn't remove the entry that a
  // queued write is about to fill.
  context.referenced.insert(entry);
  // The secret itself is compared, not just the entry: a changed secret falls through and is
  // written anew.
  if (auto it = confirmed_.find(entry); it != confirmed_.end() && it->second == secret) return keychain_ref_text(entry);
  if (auto it = held_back_.find(entry); it != held_back_.end() && it->second == secret) return std::nullopt;
  if (status_ == StorageStatus::locked || status_ == StorageStatus::unavailable) return std::nullopt;
  // Keyed by entry, so a newer secret replaces one still waiting and only the latest is written.
  queued_[entry] = {label(), secret};
  context.write_queued = true;
  return std::nullopt;
}

void Keychain::finish_sealing(SealContext& context) {
  std::unique_lock lock(mutex_);
  // Replaces the whole set, so a pass has to cover every secret: an entry it leaves out becomes a
  // candidate for removal.
  referenced_ = std::move(context.referenced);
  context.referenced.clear();
  if (context.write_queued) wake_worker(lock);
}

void Keychain::prune_after_save() {
  if (!config_.enabled) return;
  std::unique_lock lock(mutex_);
  // Without a listing the store has to be asked. Otherwise the sets are compared by size and then
  // by member: listed {a, b} against referenced {a, c} has equal sizes, but b is unreferenced and
  // asks for a prune.
  bool needed = !listed_ || listed_->size() != referenced_.size();
  if (listed_) {
    for (const Entry& e : *listed_) needed = needed || !referenced_.contains(e);
  }
  if (!needed) return;
  prune_requested_ = true;
  wake_worker(lock);
}

void Keychain::wait_idle() {
  std::unique_lock lock(mutex_);
  // With no worker nothing would ever empty the queues, so waiting would not end.
  if (!config_.worker_allowed) return;
  idle_.wait(lock, [&] {
    return stop_ || (!busy_ && lookups_.empty() && queued_.empty() && !prune_requested_ && !probe_requested_);
  });
}

// The unused lock parameter stands for a precondition: mutex_ is held, so two callers can't both
// start the thread.
void Keychain::wake_worker(std::unique_lock<std::mutex>&) {
  if (!config_.worker_allowed || stop_) return;
  if (!worker_.joinable()) {
    // A new thread needs no notification, as run() tests its wait condition before sleeping.
    worker_ = std::thread([this] { run(); });
  } else {
    wake_.notify_all();
  }
}

void Keychain::run() {
  pthread_setname_np(pthread_self(), "sign-ins");
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [&] { return stop_ || !lookups_.empty() || !queued_.empty() || prune_requested_ || probe_requested_; });
    if (stop_) break;
    // Stays true for the whole round, including the stretches with mutex_ released, so wait_idle
    // can't return in the middle of a backend call.
    busy_ = true;
    // The status is tested again because a poll made during an earlier probe may have set the flag
    // once more; that request is then already answered.
    if (std::exchange(probe_requested_, false) && status_ == StorageStatus::unknown) probe_locked_out(lock);
    // References read at load find out whether there is a keychain at all; without one none of
    // them is looked up.
    if (!lookups_.empty() && status_ == StorageStatus::unknown) probe_locked_out(lock);
    while (!lookups_.empty() && !stop_) {
      auto lookup = lookups_.front();
      lookups_.erase(lookups_.begin());
      std::expected<std::optional<std::string>, std::string> result = std::unexpected("no keychain");
      if (status_ != StorageStatus::unavailable) {
        lock.unlock();
        result = backend_->lookup(lookup->entry);
        lock.lock();
      }
      lookup->result = std::move(result);
      lookup->done = true;
      // Signalled after each look-up, so a caller waits for its own answer and not for the whole
      // list.
      idle_.notify_all();
    }
    if (!queued_.empty() && !stop_) write_all(lock);
    // Runs after the writes, so its listing includes entries stored in this round.
    if (prune_requested_ && !stop_) prune(lock);
    busy_ = false;
    idle_.notify_all();
  }
  for (auto& lookup : lookups_) lookup->result = std::unexpected("the sign-in worker stopped");
  lookups_.clear();
  idle_.notify_all();
}

// Called with the lock held and returns with it held; mutex_ is free during the probe, so other
// threads may change shared state meanwhile.
void Keychain::probe_locked_out(std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  const KeyringBackend::Probe probe = backend_->probe();
  lock.lock();
  const StorageStatus before = status_;
  status_ = probe == KeyringBackend::Probe::ready    ? StorageStatus::kept
            : probe == KeyringBackend::Probe::locked ? StorageStatus::locked
                                                     : StorageStatus::unavailable;
  // Only a change is reported, so the probe before each batch of writes doesn't fill the list.
  if (status_ != before) {
    report(status_ == StorageStatus::kept     ? "sign-ins: kept in the system's keychain"
           : status_ == StorageStatus::locked ? "sign-ins: the keychain is locked; kept in the settings"
                                              : "sign-ins: no keychain (no Secret Service answered); kept in the settings",
           false);
  }
}

void Keychain::write_all(std::unique_lock<std::mutex>& lock) {
  // Asks even when the status is known, since the keychain may have been locked after the last
  // probe.
  probe_locked_out(lock);
  while (!queued_.empty() && !stop_) {
    // Taking the node out of the map keeps entry and secret valid while the mutex is released, and
    // lets a pass queue a newer secret for the same entry meanwhile.
    auto node = queued_.extract(queued_.begin());
    const Entry& entry = node.key();
    auto& [label, secret] = node.mapped();
    if (status_ != StorageStatus::kept) {
      held_back_[entry] = std::move(secret);
      continue;
    }
    lock.unlock();
    auto stored = backend_->store(entry, label, secret);
    // Only a secret that reads back as written may be replaced by its reference in the settings.
    if (stored) {
      auto read = backend_->lookup(entry);
      if (!read) {
        stored = std::unexpected(read.error());
      } else if (*read != secret) {
        stored = std::unexpected("it reads back otherwise");
      }
    }
    lock.lock();
    if (stored) {
      held_back_.erase(entry);
      confirmed_[entry] = std::move(secret);
      ++stored_count_;
      report("sign-ins: " + key_of(entry) + " kept in the keychain", false);
      // Keeps the last listing in step with the store, so this write alone doesn't make
      // prune_after_save ask for another one.
      if (listed_ && entry.target.starts_with(config_.tag + "/")) listed_->insert(entry);
    } else {
      report("sign-ins: " + key_of(entry) + " couldn't be written to the keychain (" + stored.error() +
             "); kept in the settings");
      held_back_[entry] = std::move(secret);
    }
  }
}

void Keychain::prune(std::unique_lock<std::mutex>& lock) {
  // Cleared before any backend call, so a request that arrives during one gets a round of its own.
  prune_requested_ = false;
  // Entries are only removed from a keychain that answers and is open; otherwise the request is
  // dropped and the next save asks again.
  if (status_ == StorageStatus::unknown) probe_locked_out(lock);
  if (status_ != StorageStatus::kept) return;
  lock.unlock();
  auto targets = backend_->list(config_.service);
  lock.lock();
  if (!targets) {
    report("sign-ins: the keychain's entries can't be listed (" + targets.error() + ")");
    return;
  }
  std::set<Entry> seen;
  for (const std::string& target : *targets) {
    // Entries of other scopes under the same service stop here and can't be removed below.
    if (target.starts_with(config_.tag + "/")) seen.insert(Entry{config_.service, target});
  }
  for (auto it = seen.begin(); it != seen.end() && !stop_;) {
    const Entry entry = *it;
    // Read under the mutex for each entry, so a pass that finished during the last removal is
    // taken into account.
    if (referenced_.contains(entry)) {
      ++it;
      continue;
    }
    lock.unlock();
    auto removed = backend_->remove(entry);
    lock.lock();
    if (removed) {
      report("sign-ins: " + key_of(entry) + " removed from the keychain", false);
      confirmed_.erase(entry);
      it = seen.erase(it);
    } else {
      report("sign-ins: " + key_of(entry) + " couldn't be removed from the keychain (" + removed.error() + ")");
      // The entry stays in the listing, so prune_after_save finds it unreferenced and asks again
      // after the next save.
      ++it;
    }
  }
  listed_ = std::move(seen);
}

std::optional<Entry> parse_keychain_ref(std::string_view text) {
  if (!text.starts_with(kRefPrefix)) return std::nullopt;
  text.remove_prefix(kRefPrefix.size());
  // The first slash ends the service, which holds none itself: "keychain:svc/0a1b2c3d/debrid/3"
  // gives service "svc" and target "0a1b2c3d/debrid/3".
  const auto slash = text.find('/');
  if (slash == std::string_view::npos || slash == 0) return std::nullopt;
  const std::string_view target = text.substr(slash + 1);
  if (target.empty() || target.find('/') == std::string_view::npos) return std::nullopt;
  return Entry{std::string(text.substr(0, slash)), std::string(target)};
}

std::string keychain_ref_text(const Entry& entry) {
  return std::string(kRefPrefix) + entry.service + "/" + entry.target;
}

std::string keychain_service_name() {
  constexpr std::string_view kTest = "Zaro-test-";
  const char* value = std::getenv("VORQ_KEYCHAIN_SERVICE");
  if (value != nullptr) {
    const std::string_view v(value);
    // A "/" in the name would make parse_keychain_ref split the reference in the wrong place.
    if (v.starts_with(kTest) && utf8::valid(v) && v.find('/') == std::string_view::npos) return std::string(v);
  }
  return "Zaro Download";
}

std::uint64_t fnv1a64(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const char c : bytes) {
    // Without the cast a byte from 0x80 up would be sign-extended where char is signed, and change
    // the upper bits of the hash too.
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string keychain_scope_tag(std::string_view data_dir_text) {
  const std::uint64_t h = fnv1a64(utf8::to_lower(data_dir_text));
  char out[9];
  // Eight digits and the terminator fill `out` exactly. For h = 0x0000000100000003 the halves 1
  // and 3 give 2, printed as "00000002".
  std::snprintf(out, sizeof out, "%08x", static_cast<unsigned>((h >> 32) ^ (h & 0xffffffffu)));
  return out;
}

namespace {
process::OnceCell<std::shared_ptr<Keychain>>& keychain_cell() {
  static process::OnceCell<std::shared_ptr<Keychain>> cell;
  return cell;
}
}  // namespace

std::shared_ptr<Keychain> shared_keychain() {
  return keychain_cell().get([] {
    const auto data = ipc::data_dir();
    KeychainConfig config{
        .service = keychain_service_name(),
        .tag = keychain_scope_tag(data ? data->string() : std::string()),
        .enabled = std::getenv("VORQ_DATA_DIR") != nullptr || !ipc::portable_data_dir(),
        .worker_allowed = true,
    };
    return std::make_shared<Keychain>(make_secret_service_backend(), std::move(config));
  });
}

bool set_shared_keychain(std::shared_ptr<Keychain> keychain) {
  return !keychain_cell().set(std::move(keychain)).has_value();
}

}  // namespace secrets
