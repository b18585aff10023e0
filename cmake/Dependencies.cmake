# Libraries from Debian packages (scripts/setup.sh installs them) and QuickJS from third_party/.
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)  # build-time table generators
find_package(CURL REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
# fmt's compiled part, built once into our programs (cmake/fmt_impl.cpp) rather than loaded from its
# shared library; every target links zd_fmt, and spdlog's header-only target is pointed at it too.
add_library(zd_fmt STATIC ${CMAKE_CURRENT_LIST_DIR}/fmt_impl.cpp)
target_include_directories(zd_fmt SYSTEM PUBLIC $<TARGET_PROPERTY:fmt::fmt-header-only,INTERFACE_INCLUDE_DIRECTORIES>)
set_target_properties(zd_fmt PROPERTIES POSITION_INDEPENDENT_CODE ON)
set_property(TARGET spdlog::spdlog_header_only PROPERTY INTERFACE_LINK_LIBRARIES Threads::Threads zd_fmt)
find_package(nlohmann_json REQUIRED)
pkg_check_modules(IDN2 REQUIRED IMPORTED_TARGET libidn2)
if(ZD_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()

# Standalone Asio, compiled once (ASIO_SEPARATE_COMPILATION) instead of in every source that uses it.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(zd_asio STATIC ${CMAKE_CURRENT_LIST_DIR}/asio_impl.cpp)
target_include_directories(zd_asio SYSTEM PUBLIC ${ASIO_INCLUDE_DIR})
# Asio picks its allocator by whether a standard header came first; fix the choice for every unit.
target_compile_definitions(zd_asio PUBLIC ASIO_STANDALONE ASIO_SEPARATE_COMPILATION ASIO_NO_DEPRECATED
                                          ASIO_DISABLE_STD_ALIGNED_ALLOC)
target_link_libraries(zd_asio PUBLIC Threads::Threads OpenSSL::SSL OpenSSL::Crypto)

# QuickJS, unpacked by scripts/fetch_quickjs.sh.
set(QUICKJS_DIR ${PROJECT_SOURCE_DIR}/third_party/quickjs)
if(NOT EXISTS ${QUICKJS_DIR}/quickjs.c)
  message(FATAL_ERROR "QuickJS sources are missing: run scripts/setup.sh")
endif()
file(READ ${QUICKJS_DIR}/VERSION QUICKJS_VERSION)
string(STRIP "${QUICKJS_VERSION}" QUICKJS_VERSION)
add_library(zd_quickjs STATIC
  ${QUICKJS_DIR}/quickjs.c ${QUICKJS_DIR}/libregexp.c ${QUICKJS_DIR}/libunicode.c
  ${QUICKJS_DIR}/cutils.c ${QUICKJS_DIR}/libbf.c)
target_include_directories(zd_quickjs SYSTEM PUBLIC ${QUICKJS_DIR})
target_compile_definitions(zd_quickjs PRIVATE _GNU_SOURCE CONFIG_VERSION="${QUICKJS_VERSION}" CONFIG_BIGNUM)
target_compile_options(zd_quickjs PRIVATE -w)
# Its C sources share static names; they compile one by one.
set_target_properties(zd_quickjs PROPERTIES UNITY_BUILD OFF)
target_link_libraries(zd_quickjs PUBLIC m Threads::Threads)
if(ZD_SANITIZE)
  # QuickJS copies zero bytes from null pointers whenever it compiles a function.
  target_compile_options(zd_quickjs PRIVATE -fno-sanitize=nonnull-attribute)
endif()

# The soname of a shared library file, for the libraries a program opens at run time (dlopen)
# instead of linking: they are compiled against, and opened by the name read here.
find_program(ZD_OBJDUMP NAMES ${CMAKE_OBJDUMP} objdump REQUIRED)
function(zd_read_soname out_var library_file)
  execute_process(COMMAND ${ZD_OBJDUMP} -p ${library_file}
                  OUTPUT_VARIABLE dump RESULT_VARIABLE status ERROR_QUIET)
  if(status EQUAL 0 AND dump MATCHES "SONAME +([^ \t\r\n]+)")
    set(${out_var} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out_var} "" PARENT_SCOPE)
  endif()
endfunction()
