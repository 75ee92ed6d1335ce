# cmake -DDIR=... -DPLAIN=... -P check_packed_layout.cmake: orvane-mkclient
# --packed --from PLAIN wrote PLAIN's files with every map file as a packed
# container instead (map 1 shares map 0's), each other file of the same
# size as PLAIN's.
file(GLOB plain RELATIVE ${PLAIN} ${PLAIN}/*)
set(expected "")
foreach(name ${plain})
  if(name MATCHES "^map([0-9])\\.mul$")
    list(APPEND expected map${CMAKE_MATCH_1}LegacyMUL.uop)
  else()
    list(APPEND expected ${name})
    file(SIZE ${PLAIN}/${name} plain_size)
    file(SIZE ${DIR}/${name} packed_size)
    if(NOT plain_size EQUAL packed_size)
      message(FATAL_ERROR "${name} holds ${packed_size} bytes, not ${plain_size}")
    endif()
  endif()
endforeach()
list(SORT expected)
file(GLOB found RELATIVE ${DIR} ${DIR}/*)
list(SORT found)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "the packed client holds\n  ${found}\nnot\n  ${expected}")
endif()
