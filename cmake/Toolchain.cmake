# Compiler launcher, warnings and the sanitizer build.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # The test programs share a precompiled header, which the cache takes only when told that the
  # header's macros and time stamps may be trusted. The headers themselves are made without it
  # (zd_app_pch, zd_test_pch): a header changed only in its comments preprocesses as before, and
  # the cache handed back the old header, which the compiler then took for another file and
  # read a second time.
  set(ZD_CCACHE env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${ZD_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ZD_CCACHE})
endif()

# Unity builds: each target compiles its sources in batches, so the heavy headers (Asio, the test
# framework) are parsed once per batch instead of once per file. Names private to a file (anonymous
# namespaces, statics) must therefore be unique within their target.
option(ZD_UNITY "Compile each target's sources in batches (unity build)" ON)
set(CMAKE_UNITY_BUILD ${ZD_UNITY})
# Large batches: most of a batch's time is the parse of the headers its sources share, so fewer,
# larger batches build the tree in two thirds of the time (and a two-core machine has work enough
# for both cores in any case).
set(ZD_UNITY_BATCH_SIZE 64 CACHE STRING "Sources per unity batch")
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${ZD_UNITY_BATCH_SIZE})

# LLVM's linker where it is installed: the build links about a hundred programs over large static
# libraries, each four times faster than with the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld ZD_HAVE_LLD)
if(ZD_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# g++ collects its own garbage from a small heap up, a seventh of a large batch's time; a larger
# first heap (1 GiB) and growth before each collection take a sixth off the build for a fifth more
# memory per compile.
option(ZD_GCC_LARGE_HEAP "Let g++ grow its heap before collecting" ON)
if(ZD_GCC_LARGE_HEAP AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options("SHELL:--param ggc-min-expand=100" "SHELL:--param ggc-min-heapsize=1048576")
endif()

add_library(zd_warnings INTERFACE)
# A member of a standard class type (a string, a container, an optional, a pointer) initialises
# itself and has no `{}`: in a header that `{}` makes every unit that includes it instantiate the
# member's constructor and destructor at its end, used or not. An aggregate initialised from fewer
# values than it has members gives such a member its own empty value, as wanted.
target_compile_options(zd_warnings INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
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

# The libraries over the App (its state and the windows) read its state header, app/app.h, from one
# precompiled header made once for all of them: its parse is several seconds of every such unity
# batch. The header is made with zd_app_state's compile settings, which the libraries over it share.
option(ZD_APP_PCH "Share one precompiled header of the App's state among the libraries over it" ON)
# Compiles `target` one section per function (and per datum), so that a program linked with
# --gc-sections keeps only the code it calls. WHOLE_FILES also leaves out the unity batches: a
# batch's static objects would keep the code of every file batched with the one a program needs.
function(zd_sections_per_function target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "WHOLE_FILES" "" "")
  target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
  if(arg_WHOLE_FILES)
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
  endif()
endfunction()

function(zd_app_pch target)
  if(NOT TARGET zd_app_lib_pch)
    add_library(zd_app_lib_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/test_pch.cpp)
    set_target_properties(zd_app_lib_pch PROPERTIES UNITY_BUILD OFF CXX_COMPILER_LAUNCHER "")
    # zd_app_state's settings as its own sources see them, without linking it (it reads this header).
    foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
      set_property(TARGET zd_app_lib_pch PROPERTY ${property} "$<TARGET_PROPERTY:zd_app_state,${property}>")
    endforeach()
    target_compile_options(zd_app_lib_pch PRIVATE -pthread)
    target_precompile_headers(zd_app_lib_pch PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/app/app.h>")
  endif()
  # Some of them are built with -pthread (SDL's settings) and the header is read only under the
  # settings it was made with, so all of them are.
  target_compile_options(${target} PRIVATE -pthread)
  target_precompile_headers(${target} REUSE_FROM zd_app_lib_pch)
endfunction()

# Every static library of the directory `dir` and below that links zd_app_state itself reads the
# App's precompiled header (the test programs have their own).
function(zd_app_pch_in dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(links ${target} LINK_LIBRARIES)
    if(type STREQUAL "STATIC_LIBRARY" AND NOT target MATCHES "_pch$"
       AND (target STREQUAL "zd_app_state" OR "zd_app_state" IN_LIST links))
      zd_app_pch(${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    zd_app_pch_in(${subdir})
  endforeach()
endfunction()

# Helper: a module's test executable, discovered by CTest when the tests run.
# The test framework and the standard library headers every test uses are parsed once for all the
# test programs, into one precompiled header: the programs' front-end time is most of the build.
option(ZD_TEST_PCH "Share one precompiled header among the test programs" ON)
# The tests' own code (assertions, fixtures, tables) is compiled at -Og; the code it tests keeps the
# build's level. -Og compiles as fast as -O0 (the small templates it inlines are not emitted on their
# own), and the window tests' own work, the node tables they read and the JSON they come in, runs
# several times faster: the suite takes about a tenth less processor time. All of it is built with -pthread, whether or not a library it
# links asks for it, so that every test program can read the precompiled header made for it.
set(ZD_TEST_OPTIMIZE -Og CACHE STRING "Optimisation of the test programs' own sources")
# A unit pays at its end for every template that the inline code of its precompiled header uses,
# whether the unit calls that code or not: the JSON library's string literal alone costs each unit
# a second, so the plain test header leaves the JSON header out (the few of its programs that read
# JSON parse it themselves, less than a second each), and the mocking library, which no test
# uses, is in neither.
set(ZD_TEST_PCH_HEADERS <gtest/gtest.h> <algorithm> <chrono> <filesystem> <fstream> <functional> <map> <memory>
    <optional> <string> <string_view> <thread> <vector>)
# A shared precompiled header target `name` of the test headers and `extra` headers, its compile
# settings those of `libs` (made once, by its first user).
function(zd_test_pch name libs extra)
  if(TARGET ${name})
    return()
  endif()
  add_library(${name} STATIC ${PROJECT_SOURCE_DIR}/cmake/test_pch.cpp)
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF CXX_COMPILER_LAUNCHER "")
  target_link_libraries(${name} PRIVATE zd_warnings ${libs} GTest::gtest GTest::gmock)
  target_compile_options(${name} PRIVATE ${ZD_TEST_OPTIMIZE} -pthread)
  target_precompile_headers(${name} PRIVATE ${ZD_TEST_PCH_HEADERS} ${extra})
endfunction()

# Whether `target` links `wanted`, itself or through the libraries it links (those defined so far).
function(zd_links_to out target wanted)
  set(queue ${target})
  set(seen "")
  while(queue)
    list(POP_FRONT queue t)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" t "${t}")
    if(NOT TARGET "${t}" OR t IN_LIST seen)
      continue()
    endif()
    if(t STREQUAL wanted)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    list(APPEND seen ${t})
    get_target_property(direct ${t} LINK_LIBRARIES)
    get_target_property(given ${t} INTERFACE_LINK_LIBRARIES)
    foreach(l IN LISTS direct given)
      if(l)
        list(APPEND queue "${l}")
      endif()
    endforeach()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# ALONE: a gtest filter of the program's tests that ctest runs with no other test beside them: those
# that drive another program through the X server with typed keys (a GTK dialog drops or misplaces
# keys while it is busy rebuilding itself on a loaded machine), and the few whose peers fail under load.
# WITHOUT_APP_STATE: the program's sources read nothing of the App's state header although a library
# they link does; they take the plain test header, which costs each unit two seconds less to load.
function(zd_add_tests target)
  cmake_parse_arguments(ARG "WITHOUT_APP_STATE" "ALONE" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} zd_warnings GTest::gtest GTest::gmock zd_test_main)
  target_compile_options(${target} PRIVATE ${ZD_TEST_OPTIMIZE} -pthread)
  if(ZD_TEST_PCH)
    # The test programs over the App read its whole state header (every window's slot, the list,
    # the settings: seconds per source file) from a header of their own, which holds the JSON
    # header too: nearly all of them read JSON.
    zd_links_to(over_app ${target} zd_app_state)
    if(over_app AND TARGET zd_app_state AND NOT ARG_WITHOUT_APP_STATE)
      zd_test_pch(zd_app_test_pch zd_app_state "<nlohmann/json.hpp>;${PROJECT_SOURCE_DIR}/app/app.h")
      target_precompile_headers(${target} REUSE_FROM zd_app_test_pch)
    else()
      zd_test_pch(zd_test_pch "" "")
      target_precompile_headers(${target} REUSE_FROM zd_test_pch)
    endif()
  endif()
  # The real program watches OpenGL's first frame and, when it is slow, starts itself again on the
  # software renderer; on a loaded machine that second process came mid-test, under a test that
  # drove the first. The tests name the renderer, so the program never makes that choice under
  # them (the renderer's own tests give the choice its inputs themselves).
  # The windows of every test process and of the programs they start share one cache for the build
  # (font atlases, the renderer's shaders), so that only the first start of each font set builds
  # it: each private home of a test takes it as its cache (testing/private_home.h).
  set(properties TIMEOUT 300 ENVIRONMENT "VORQ_RENDERER=opengl"
      ENVIRONMENT_MODIFICATION "ZD_TEST_CACHE=set:${PROJECT_BINARY_DIR}/test-cache")
  # A parameterised test's name carries no "# GetParam() = ..." comment: ctest reads its table of
  # past test times (which orders the longest tests first) up to a name's first space, so a test
  # with the comment never found its time and always started last.
  set(discovery DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TRUE NO_PRETTY_TYPES TRUE)
  if(ARG_ALONE)
    gtest_discover_tests(${target} ${discovery} TEST_FILTER "-${ARG_ALONE}" PROPERTIES ${properties})
    gtest_discover_tests(${target} ${discovery} TEST_FILTER "${ARG_ALONE}" PROPERTIES ${properties} RUN_SERIAL TRUE)
  else()
    gtest_discover_tests(${target} ${discovery} PROPERTIES ${properties})
  endif()
endfunction()
