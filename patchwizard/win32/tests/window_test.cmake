# The wizard's real window under Wine, on a virtual X server of the test's own.
add_executable(kdpatch_window_test win32/tests/kdpatch_window_test.cpp)
target_link_libraries(kdpatch_window_test PRIVATE kdpatch_form kdpatch_ui_headless GTest::gtest
                      user32 gdi32)

if(CMAKE_CROSSCOMPILING)
  add_test(NAME kdpatch_window_test
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/win32/tests/window_test.sh
                   ${ORVANE_WINE_RUN} ${ORVANE_WINEPREFIX} ${ORVANE_WINEARCH}
                   $<TARGET_FILE:kdpatch_window_test> $<TARGET_FILE:kdpatch>
                   ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(kdpatch_window_test PROPERTIES
                       FIXTURES_REQUIRED wineprefix
                       TIMEOUT 300)
endif()
