# The program's version and the source revision, read once for every target: the version from
# core/version.h (the constant the programs print), the revision and the build label from git at
# configure time ("unknown" and the version when the checkout has no git).
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../core/version.h zd_version_line REGEX "kVersion = \"[^\"]+\"")
string(REGEX REPLACE ".*kVersion = \"([^\"]+)\".*" "\\1" ZD_VERSION "${zd_version_line}")

set(ZD_SOURCE_REVISION "unknown")
set(ZD_BUILD_LABEL "${ZD_VERSION}")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short HEAD WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/..
                  OUTPUT_VARIABLE zd_git_revision OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE zd_git_result
                  ERROR_QUIET)
  if(zd_git_result EQUAL 0 AND NOT zd_git_revision STREQUAL "")
    set(ZD_SOURCE_REVISION "${zd_git_revision}")
  endif()
  execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --always --dirty
                  WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/..
                  OUTPUT_VARIABLE zd_git_label OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE zd_git_result
                  ERROR_QUIET)
  if(zd_git_result EQUAL 0 AND NOT zd_git_label STREQUAL "")
    set(ZD_BUILD_LABEL "${zd_git_label}")
  endif()
endif()
