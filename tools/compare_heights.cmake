# cmake -DRENDER=... -DPLAIN=dir -DPACKED=dir -P compare_heights.cmake: the
# heights orvane-render prints for the two clients are the same, and not all 0.
set(cells --map 2 --height 1000,800 --height 8,1599 --height 2303,0 --height 1111,333)
foreach(kind PLAIN PACKED)
  execute_process(COMMAND ${RENDER} --client ${${kind}} ${cells}
                  OUTPUT_VARIABLE out_${kind} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "orvane-render failed on ${${kind}}: ${rc}")
  endif()
endforeach()
message("${out_PLAIN}")
if(NOT out_PLAIN STREQUAL out_PACKED)
  message(FATAL_ERROR "the packed client answers\n${out_PACKED}")
endif()
string(REGEX MATCHALL ": -?[1-9]" nonzero "${out_PLAIN}")
if(NOT nonzero)
  message(FATAL_ERROR "every height is 0")
endif()
