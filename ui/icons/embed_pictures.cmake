# Writes a C++ source that holds the SVG pictures of one folder as text constants, so the program
# carries its built-in pictures without files beside it.
#   cmake -DFOLDER=<folder> -DOUTPUT=<file.cpp> -DTABLE=<name> -P embed_pictures.cmake
file(GLOB pictures RELATIVE "${FOLDER}" "${FOLDER}/*.svg")
list(SORT pictures)
set(text "// Generated from ${FOLDER} by embed_pictures.cmake; do not edit.\n#include \"ui/icons/embedded_pictures.h\"\n\nnamespace icons {\n\nextern const EmbeddedPicture ${TABLE}[];\nconst EmbeddedPicture ${TABLE}[] = {\n")
foreach(name IN LISTS pictures)
  file(READ "${FOLDER}/${name}" svg)
  string(FIND "${svg}" ")zdsvg\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${name} holds the raw string's end mark")
  endif()
  string(APPEND text "    {\"${name}\", R\"zdsvg(${svg})zdsvg\"},\n")
endforeach()
list(LENGTH pictures count)
string(APPEND text "};\nextern const std::size_t ${TABLE}_count;\nconst std::size_t ${TABLE}_count = ${count};\n\n}  // namespace icons\n")
include("${CMAKE_CURRENT_LIST_DIR}/write_if_changed.cmake")
zd_write_if_changed("${OUTPUT}" "${text}")
