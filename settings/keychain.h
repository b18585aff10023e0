#pragma once
// The sign-in store: which secrets of the settings live in the desktop's credential store (the
// Secret Service), under one service name and a scope tag made from the data folder. Sealing asks
// it for references and queues writes; the "sign-ins" worker thread does every credential-store
// call: writes, look-ups of references read from the list file, and pruning after a save.
//
// A secret moves in over saves: new or changed, it is saved sealed and its write is queued; once
// the worker has written and confirmed it, the next save stores the reference. A failed write is
// held back (saves keep the sealed form) until the secret changes. Locked (3) or unanswered (4)
// stores get no writes at all.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "settings/internal/keyring_backend.h"

namespace secrets {

// 255 not determined yet; 1 sign-ins kept in the keychain; 2 portable copy (not looked at);
// 3 the keychain is locked; 4 no credential store answered.
enum class StorageStatus : std::uint8_t { unknown = 255, kept = 1, portable = 2, locked = 3, unavailable = 4 };

struct KeychainConfig {
  std::string service;  // not empty, no "/"
  std::string tag;      // 8 lower-case hex digits
  bool enabled = true;  // use of the credential store; off in a portable copy
  bool worker_allowed = true;
};

class Keychain;

// The working state of one sealing pass.
struct SealContext {
  std::shared_ptr<Keychain> keychain{};
  std::set<std::string> used_keys{};
  std::set<Entry> referenced{};
  bool write_queued = false;
};

class Keychain {
 public:
  Keychain(std::unique_ptr<KeyringBackend> backend, KeychainConfig config);
  ~Keychain();  // stops and joins the worker
  Keychain(const Keychain&) = delete;
  Keychain& operator=(const Keychain&) = delete;

  [[nodiscard]] const KeychainConfig& config() const { return config_; }
  [[nodiscard]] StorageStatus status() const;
  // The status for a window that shows it: while it is not known yet the worker is woken to ask
  // the credential store, and a later poll has the answer. Any thread.
  [[nodiscard]] StorageStatus poll_status();

  // The secret behind a "keychain:" text; "" when the text does not parse or the entry can't be
  // read (the text is then kept under its entry key and written again by later saves). Blocks
  // until the worker has answered. Any thread but the worker.
  [[nodiscard]] std::string open_reference(std::string_view text);

  // The reference text for the secret of entry key `key`, or nullopt (seal it instead). May queue
  // a write, whose label is made only then. Thread of the sealing pass.
  [[nodiscard]] std::optional<std::string> reference_for(SealContext& context, const std::string& key,
                                                         const std::function<std::string()>& label,
                                                         const std::string& secret);
  // Ends a pass: its referenced entries replace the previous set; the worker wakes for queued writes.
  void finish_sealing(SealContext& context);
  // After a successful save: removes entries of this scope that no saved setting refers to.
  void prune_after_save();

  // Whether the settings name a keychain entry under entry key `key` ("debrid/3") that could not be
  // read (a locked keychain): saves keep the reference. Any thread.
  [[nodiscard]] bool holds_unread_reference(std::string_view key) const;

  // Grows by one for every secret the worker wrote and read back unchanged: a save after a change
  // of it stores references where the settings hold sealed texts. Any thread.
  [[nodiscard]] std::uint64_t stored_count() const;
  // Writes, look-ups or a prune are waiting for the worker or under way. Any thread.
  [[nodiscard]] bool busy() const;

  // Blocks until the worker has nothing queued (writes, look-ups, prunes). For tests and for the
  // final save before exit.
  void wait_idle();

  // Status lines of the worker ("sign-ins: ..."), oldest first; also logged.
  [[nodiscard]] std::vector<std::string> reports() const;

 private:
  struct Lookup;
  void wake_worker(std::unique_lock<std::mutex>& lock);
  void run();
  void probe_locked_out(std::unique_lock<std::mutex>& lock);
  void write_all(std::unique_lock<std::mutex>& lock);
  void prune(std::unique_lock<std::mutex>& lock);
  void report(std::string line, bool problem = true);

  std::unique_ptr<KeyringBackend> backend_;
  const KeychainConfig config_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  StorageStatus status_ = StorageStatus::unknown;
  std::map<Entry, std::string> confirmed_;
  std::map<std::string, std::string> kept_references_;  // entry key -> stored text
  std::map<Entry, std::pair<std::string, std::string>> queued_;  // entry -> (label, secret)
  std::map<Entry, std::string> held_back_;
  std::set<Entry> referenced_;
  std::optional<std::set<Entry>> listed_;  // entries seen under the service by the last listing
  std::vector<std::shared_ptr<Lookup>> lookups_;
  std::uint64_t stored_count_ = 0;
  bool prune_requested_ = false;
  bool probe_requested_ = false;
  bool busy_ = false;
  bool stop_ = false;
  std::vector<std::string> reports_;
  std::thread worker_;
};

// "keychain:" service "/" target with a non-empty service without "/" and a target that holds a
// "/"; nullopt otherwise.
[[nodiscard]] std::optional<Entry> parse_keychain_ref(std::string_view text);
[[nodiscard]] std::string keychain_ref_text(const Entry& entry);

// VORQ_KEYCHAIN_SERVICE when it names a test service (valid text that begins with "Zaro-test-",
// no "/"), else "Zaro Download".
[[nodiscard]] std::string keychain_service_name();
// 8 lower-case hex digits: the data folder's path text lower-cased, 64-bit FNV-1a, halves xor-ed.
[[nodiscard]] std::string keychain_scope_tag(std::string_view data_dir_text);
[[nodiscard]] std::uint64_t fnv1a64(std::string_view bytes);

// The process-wide sign-in store, made on first use: the Secret Service backend, the service name
// above, the scope of ipc::data_dir(), the store in use unless this is a portable copy without
// VORQ_DATA_DIR.
[[nodiscard]] std::shared_ptr<Keychain> shared_keychain();
// Sets the process-wide store before its first use (tests, and a program that builds its own);
// the first value wins: false when one was already there.
bool set_shared_keychain(std::shared_ptr<Keychain> keychain);

}  // namespace secrets
