/*
 * Wraps the dynamic loader so that one object owns each handle and failed opens and lookups come
 * back as a LibraryError. A null handle marks an object that was moved from: it closes nothing and
 * refuses lookups.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

#include <utility>

namespace platform {
namespace {

// dlerror() is per thread and cleared by reading; a null text still gets words.
std::string loader_text() {
  const char* text = ::dlerror();
  return text != nullptr ? std::string(text) : std::string("unknown error");
}

}  // namespace

std::string display_library_error(const LibraryError& error) {
  if (error.symbol.empty()) return "cannot load " + error.library + ": " + error.reason;
  return error.library + " has no symbol " + error.symbol + ": " + error.reason;
}

std::expected<SharedLibrary, LibraryError> SharedLibrary::open(const std::string& soname) {
  void* handle = ::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  // The loader's text is fetched at once, since a later loader call on this thread could replace
  // it.
  if (handle == nullptr) return std::unexpected(LibraryError{.library = soname, .reason = loader_text()});
  return SharedLibrary(handle, soname);
}

SharedLibrary::SharedLibrary(void* handle, std::string soname) : handle_(handle), soname_(std::move(soname)) {}

// Nulling the source's handle keeps its destructor from closing the library now owned here.
SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), soname_(std::move(other.soname_)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  // Without this test, a move onto itself would close the library and leave the object empty.
  if (this != &other) {
    if (handle_ != nullptr) ::dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    soname_ = std::move(other.soname_);
  }
  return *this;
}

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

std::expected<void*, LibraryError> SharedLibrary::symbol(const std::string& name) const {
  if (handle_ == nullptr) return std::unexpected(LibraryError{.library = soname_, .symbol = name, .reason = "not open"});
  // A symbol may legitimately be null: only dlerror() tells a miss apart.
  ::dlerror();
  void* address = ::dlsym(handle_, name.c_str());
  if (const char* text = ::dlerror(); text != nullptr)
    return std::unexpected(LibraryError{.library = soname_, .symbol = name, .reason = text});
  // The address can be null on success, so a miss is told by the expected, not by the pointer.
  return address;
}

}  // namespace platform
