# The wizard's real window under Wine, on a virtual X server of the test's own.
add_executable(kdpatch_window_test win32/tests/kdpatch_window_test.cpp)
target_link_libraries(kdpatch_window_test PRIVATE kdpatch_form kdpatch_ui_headless orvane_window_testing orvane_base_testing GTest::gtest
                      user32 gdi32)

if(CMAKE_CROSSCOMPILING)
  add_test(NAME kdpatch_window_test
           COMMAND sh ${PROJECT_SOURCE_DIR}/testing/win32/window_test.sh
                   ${ORVANE_WINE_RUN} ${ORVANE_WINEPREFIX} ${ORVANE_WINEARCH}
                   ${CMAKE_CURRENT_BINARY_DIR} kdpatch-page
                   $<TARGET_FILE:kdpatch_window_test> --kdpatch=$<TARGET_FILE:kdpatch>)
  # Its colours are read from the screen, which no other test's window may cover.
  set_tests_properties(kdpatch_window_test PROPERTIES
                       FIXTURES_REQUIRED wineprefix
                       RESOURCE_LOCK ${ORVANE_DISPLAY_LOCK}
                       TIMEOUT 300)
endif()
