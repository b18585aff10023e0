# zd_write_if_changed(<file> <text>): writes the generated source only when its text changed, so a
# rebuild does not recompile it.
function(zd_write_if_changed output text)
  if(EXISTS "${output}")
    file(READ "${output}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${output}" "${text}")
endfunction()
