#pragma once
// A shared library opened at run time by its soname, for the libraries only some downloads need:
// the program starts without them and opens them on first use.

#include <expected>
#include <optional>
#include <string>
#include <utility>

namespace platform {

// Why a library or one of its symbols could not be had.
struct LibraryError {
  std::string library{};  // the soname asked for
  std::string symbol{};   // empty when the library itself did not open
  std::string reason{};   // the dynamic loader's text
};

// "cannot load libx.so.1: <reason>" or "libx.so.1 has no symbol f: <reason>".
[[nodiscard]] std::string display_library_error(const LibraryError& error);

// Owns one dlopen() handle; closing it on destruction. Move-only. Any thread may look symbols up.
class SharedLibrary {
 public:
  // Opens the library and everything it needs at once (RTLD_NOW), its symbols kept out of the
  // process's global scope (RTLD_LOCAL). Fails with the loader's text.
  [[nodiscard]] static std::expected<SharedLibrary, LibraryError> open(const std::string& soname);

  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  ~SharedLibrary();

  // The address of a function or variable of the library. Valid while this object lives.
  [[nodiscard]] std::expected<void*, LibraryError> symbol(const std::string& name) const;

  // A function of the library as the pointer type `F` (taken from the library's own declaration,
  // `decltype(&f)`), so a call through it is checked against that declaration.
  template <class F>
  [[nodiscard]] std::expected<F, LibraryError> function(const std::string& name) const {
    auto found = symbol(name);
    if (!found) return std::unexpected(std::move(found.error()));
    return reinterpret_cast<F>(*found);  // POSIX: dlsym's result converts to a function pointer
  }

  [[nodiscard]] const std::string& soname() const { return soname_; }

 private:
  SharedLibrary(void* handle, std::string soname);

  void* handle_ = nullptr;
  std::string soname_;
};

// Fills a table of function pointers from one library, `bind(table.f, "f")` for each, keeping the
// first one missing; the table is whole when error() is empty.
class FunctionBinder {
 public:
  explicit FunctionBinder(const SharedLibrary& library) : library_(library) {}

  template <class F>
  void operator()(F& out, const char* name) {
    if (error_) return;
    auto found = library_.function<F>(name);
    if (found) out = *found;
    else error_ = std::move(found.error());
  }

  [[nodiscard]] std::optional<LibraryError>& error() { return error_; }

 private:
  const SharedLibrary& library_;
  std::optional<LibraryError> error_;
};

}  // namespace platform
