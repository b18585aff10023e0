// Only this file includes libsecret. Its calls run the GLib machinery of the calling thread; the
// keychain worker is the only caller.
#include <libsecret/secret.h>

#include "settings/internal/keyring_backend.h"
#include "core/utf8.h"

namespace secrets {
namespace {

// Items are matched by their two attributes alone, not by the schema name; the null entry ends the
// attribute list.
const SecretSchema* schema() {
  static const SecretSchema kSchema = {
      "org.zarodownload.SignIn",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
  };
  return &kSchema;
}

// Holds the error of one GLib call, which must find the pointer null. text() copies the message,
// so it may be returned after the error is freed.
struct ErrorPtr {
  GError* error = nullptr;
  ~ErrorPtr() {
    if (error != nullptr) g_error_free(error);
  }
  std::string text() const { return error != nullptr ? error->message : "unknown error"; }
};

// Takes over one reference and drops it at the end of the scope; null is fine.
template <class T>
struct GObjectPtr {
  T* p = nullptr;
  ~GObjectPtr() {
    if (p != nullptr) g_object_unref(p);
  }
};

struct HashTable {
  GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
  ~HashTable() { g_hash_table_unref(table); }
  void add(const char* key, const std::string& value) {
    // The table was made without free functions and only borrows both pointers, so key and value
    // must outlive it. The casts just satisfy the C signature.
    g_hash_table_insert(table, const_cast<char*>(key), const_cast<char*>(value.c_str()));
  }
};

struct ItemList {
  GList* items = nullptr;
  // Drops each item's reference along with the list; a null pointer is GLib's empty list.
  ~ItemList() { g_list_free_full(items, g_object_unref); }
};

// Connects on first need and keeps that connection for later calls. They all share one
// cancellable, which is how cancel() reaches whichever is running.
class SecretServiceBackend final : public KeyringBackend {
 public:
  ~SecretServiceBackend() override {
    if (service_ != nullptr) g_object_unref(service_);
    g_object_unref(cancellable_);
  }

  // GLib allows this from any thread. The cancellable is never reset, so calls made later fail at
  // once too.
  void cancel() override { g_cancellable_cancel(cancellable_); }

  Probe probe() override {
    SecretService* service = connect();
    if (service == nullptr) return Probe::unavailable;
    ErrorPtr e;
    GObjectPtr<SecretCollection> collection{
        secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable_,
                                         &e.error)};
    // Null means an error or that no collection is set as the default; either way there is nowhere
    // to write.
    if (collection.p == nullptr) return Probe::unavailable;
    return secret_collection_get_locked(collection.p) ? Probe::locked : Probe::ready;
  }

  std::expected<void, std::string> store(const Entry& entry, const std::string& label,
                                         const std::string& secret) override {
    if (connect() == nullptr) return std::unexpected(connect_error_);
    ErrorPtr e;
    // The attributes are name and value pairs closed by nullptr. An item in the collection with
    // the same attributes is updated, so storing a changed secret doesn't add a second one.
    const gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                                   cancellable_, &e.error, "service", entry.service.c_str(), "key",
                                                   entry.target.c_str(), nullptr);
    if (!ok) return std::unexpected(e.text());
    return {};
  }

  std::expected<std::optional<std::string>, std::string> lookup(const Entry& entry) override {
    SecretService* service = connect();
    if (service == nullptr) return std::unexpected(connect_error_);
    HashTable attributes;
    attributes.add("service", entry.service);
    attributes.add("key", entry.target);
    ErrorPtr e;
    // No SECRET_SEARCH_UNLOCK: a locked item is reported, never a prompt shown.
    ItemList found{secret_service_search_sync(service, schema(), attributes.table,
                                              static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
                                              cancellable_, &e.error)};
    // Tested before the list, because a null list comes back both for a failure and for no match,
    // and only the latter may be reported as "no such entry".
    if (e.error != nullptr) return std::unexpected(e.text());
    if (found.items == nullptr) return std::optional<std::string>{};
    auto* item = static_cast<SecretItem*>(found.items->data);
    // An error rather than nullopt: the entry exists, it just can't be read now.
    if (secret_item_get_locked(item)) return std::unexpected("the keychain is locked");
    SecretValue* value = secret_item_get_secret(item);
    if (value == nullptr) return std::unexpected("the entry's secret could not be read");
    gsize size = 0;
    const gchar* bytes = secret_value_get(value, &size);
    // Copied by length before the value is released, as `bytes` belongs to it.
    std::string out(bytes, size);
    secret_value_unref(value);
    if (!utf8::valid(out)) return std::unexpected("not UTF-8");
    return std::optional<std::string>(std::move(out));
  }

  std::expected<std::vector<std::string>, std::string> list(const std::string& service_name) override {
    SecretService* service = connect();
    if (service == nullptr) return std::unexpected(connect_error_);
    HashTable attributes;
    // With only the service given, the search matches its entries whatever their target. Secrets
    // aren't loaded, since the attributes are enough.
    attributes.add("service", service_name);
    ErrorPtr e;
    ItemList found{secret_service_search_sync(service, schema(), attributes.table, SECRET_SEARCH_ALL, cancellable_, &e.error)};
    if (e.error != nullptr) return std::unexpected(e.text());
    std::vector<std::string> out;
    for (GList* l = found.items; l != nullptr; l = l->next) {
      GHashTable* attrs = secret_item_get_attributes(static_cast<SecretItem*>(l->data));
      // An item without a "key" attribute is skipped. The text is copied before the table that
      // owns it is released.
      if (const auto* key = static_cast<const char*>(g_hash_table_lookup(attrs, "key"))) out.emplace_back(key);
      g_hash_table_unref(attrs);
    }
    return out;
  }

  std::expected<void, std::string> remove(const Entry& entry) override {
    if (connect() == nullptr) return std::unexpected(connect_error_);
    ErrorPtr e;
    secret_password_clear_sync(schema(), cancellable_, &e.error, "service", entry.service.c_str(), "key",
                               entry.target.c_str(), nullptr);
    // The error decides, not the returned flag, which is also false when nothing matched; removing
    // an absent entry therefore succeeds.
    if (e.error != nullptr) return std::unexpected(e.text());
    return {};
  }

 private:
  // A failure leaves service_ null, so the next call tries again. The error text is kept in
  // connect_error_ because the GError is gone on return.
  SecretService* connect() {
    if (service_ != nullptr) return service_;
    ErrorPtr e;
    service_ = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable_, &e.error);
    if (service_ == nullptr) connect_error_ = e.text();
    return service_;
  }

  SecretService* service_ = nullptr;
  std::string connect_error_;
  GCancellable* cancellable_ = g_cancellable_new();
};

}  // namespace

std::unique_ptr<KeyringBackend> make_secret_service_backend() { return std::make_unique<SecretServiceBackend>(); }

}  // namespace secrets
