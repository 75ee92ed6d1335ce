# cmake -DDIR=... -P check_current_layout.cmake: orvane-mkclient --current
# wrote exactly a current client's files: the map files only as packed
# containers, the static files of all four maps, the radar colours, and no
# difference file.
set(expected radarcol.mul)
foreach(n 0 1 2 3)
  list(APPEND expected map${n}LegacyMUL.uop staidx${n}.mul statics${n}.mul)
endforeach()
list(SORT expected)
file(GLOB found RELATIVE ${DIR} ${DIR}/*)
list(SORT found)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "the current client holds\n  ${found}\nnot\n  ${expected}")
endif()
