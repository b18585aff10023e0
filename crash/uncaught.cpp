#include "crash/uncaught.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace crash {

Uncaught uncaught_exception() {
  Uncaught out;
  const std::exception_ptr current = std::current_exception();
  if (!current) return out;
  if (const std::type_info* type = abi::__cxa_current_exception_type()) {
    int status = 0;
    char* plain = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    out.location = std::string("uncaught ") + (status == 0 && plain ? plain : type->name());
    std::free(plain);
  }
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& e) {
    out.message = e.what();
  } catch (...) {
  }
  return out;
}

}  // namespace crash
