# Compiler launcher, warnings and the sanitizer build.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# Unity builds: each target compiles its sources in batches, so the heavy headers (Asio, the test
# framework) are parsed once per batch instead of once per file. Names private to a file (anonymous
# namespaces, statics) must therefore be unique within their target.
option(ZD_UNITY "Compile each target's sources in batches (unity build)" ON)
set(CMAKE_UNITY_BUILD ${ZD_UNITY})
set(ZD_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per unity batch")
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${ZD_UNITY_BATCH_SIZE})

add_library(zd_warnings INTERFACE)
target_compile_options(zd_warnings INTERFACE -Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # g++ 12 false positives: it misreads the class-specific operator new/delete of Asio's coroutine
  # frames, and sees uninitialised members inside std::variant copies; both come and go with the
  # shape of the code around them.
  target_compile_options(zd_warnings INTERFACE -Wno-mismatched-new-delete -Wno-maybe-uninitialized)
  # In a unity batch every source is an included file, so g++ takes a file's private types in a
  # coroutine frame or a lambda for a header's.
  if(ZD_UNITY)
    target_compile_options(zd_warnings INTERFACE -Wno-subobject-linkage)
  endif()
endif()

# AddressSanitizer with the undefined-behaviour checks on values (overflow, shifts, bounds, bool and
# enum loads, missing returns). The pointer checks (null, alignment, vptr, pointer overflow) double
# the compile time of the coroutine-heavy sources for faults that crash under ASan anyway.
set(ZD_UB_CHECKS "shift,integer-divide-by-zero,unreachable,return,signed-integer-overflow,bounds,bool,enum,vla-bound"
    CACHE STRING "Undefined-behaviour checks of the sanitizer build")
if(ZD_SANITIZE)
  add_compile_options(-fsanitize=address,${ZD_UB_CHECKS} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,${ZD_UB_CHECKS})
endif()

# Helper: a module's test executable, discovered by CTest when the tests run.
function(zd_add_tests target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} zd_warnings GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300)
endfunction()
