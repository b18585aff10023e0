/*
 * Keeps labels and secrets in a map that a test and the backend share through a shared_ptr, so the
 * test can set failures beforehand and inspect the entries even after the backend is gone. Each
 * backend method holds the store's mutex while it works, and a test that looks in while another
 * thread uses the backend must hold it too. A silent probe blocks until cancel is called from
 * another thread or the time runs out.
 */
#pragma once
// An in-memory credential store for the sign-in store's tests.

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "settings/internal/keyring_backend.h"

namespace zdtest {

struct FakeStore {
  std::mutex mutex;
  std::map<secrets::Entry, std::pair<std::string, std::string>> entries;  // entry -> (label, secret)
  secrets::KeyringBackend::Probe probe = secrets::KeyringBackend::Probe::ready;
  bool fail_writes = false;
  bool garble_writes = false;  // writes keep another text than they were given
  int writes = 0;
  // The probe answers nothing until the backend is cancelled (at most `silent_for`), as a Secret
  // Service that the bus keeps trying to start.
  bool silent = false;
  std::chrono::milliseconds silent_for{10'000};
  bool probing = false, cancelled = false;
  std::condition_variable changed;
};

class FakeKeyring final : public secrets::KeyringBackend {
 public:
  explicit FakeKeyring(std::shared_ptr<FakeStore> store) : store_(std::move(store)) {}
  Probe probe() override {
    // A unique_lock, because the wait below has to release the mutex; otherwise cancel could not
    // get in to end it.
    std::unique_lock lock(store_->mutex);
    if (store_->silent) {
      store_->probing = true;
      store_->changed.notify_all();
      store_->changed.wait_for(lock, store_->silent_for, [&] { return store_->cancelled; });
      return Probe::unavailable;
    }
    return store_->probe;
  }
  void cancel() override {
    std::lock_guard lock(store_->mutex);
    store_->cancelled = true;
    store_->changed.notify_all();
  }
  std::expected<void, std::string> store(const secrets::Entry& e, const std::string& label,
                                         const std::string& secret) override {
    std::lock_guard lock(store_->mutex);
    // Counted before the refusal, so failed attempts are included.
    ++store_->writes;
    if (store_->fail_writes) return std::unexpected("refused");
    // A garbled write keeps "abc" as "abc~" and still reports success, so only reading it back
    // reveals the change.
    store_->entries[e] = {label, store_->garble_writes ? secret + "~" : secret};
    return {};
  }
  std::expected<std::optional<std::string>, std::string> lookup(const secrets::Entry& e) override {
    std::lock_guard lock(store_->mutex);
    if (store_->probe == Probe::locked) return std::unexpected("locked");
    auto it = store_->entries.find(e);
    // An unknown entry is a success holding no value, which callers can tell from the error of a
    // locked store.
    if (it == store_->entries.end()) return std::optional<std::string>{};
    return std::optional<std::string>(it->second.second);
  }
  std::expected<std::vector<std::string>, std::string> list(const std::string& service) override {
    std::lock_guard lock(store_->mutex);
    std::vector<std::string> out;
    for (const auto& [e, v] : store_->entries) {
      if (e.service == service) out.push_back(e.target);
    }
    return out;
  }
  std::expected<void, std::string> remove(const secrets::Entry& e) override {
    std::lock_guard lock(store_->mutex);
    store_->entries.erase(e);
    return {};
  }

 private:
  std::shared_ptr<FakeStore> store_;
};

}  // namespace zdtest
