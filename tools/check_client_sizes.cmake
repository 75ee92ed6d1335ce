# cmake -DDIR=... -P check_client_sizes.cmake: the base files of a complete
# client have exactly these sizes.
set(expected
  map0.mul 89915392 staidx0.mul 5505024
  map2.mul 11289600 staidx2.mul 691200
  map3.mul 16056320 staidx3.mul 983040
  radarcol.mul 131072)
set(failed "")
while(expected)
  list(POP_FRONT expected name size)
  file(SIZE "${DIR}/${name}" actual)
  if(NOT actual EQUAL size)
    string(APPEND failed " ${name}=${actual} (want ${size})")
  endif()
endwhile()
if(failed)
  message(FATAL_ERROR "wrong sizes:${failed}")
endif()
