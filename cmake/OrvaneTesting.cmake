# GoogleTest for every build: Debian's packaged libraries natively, and the
# googletest source from /usr/src/googletest cross-built for mingw.
enable_testing()

if(CMAKE_CROSSCOMPILING)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
    add_library(GTest::gmock ALIAS gmock)
  endif()
  # Every program that links Google Test waits at its end until its threads
  # have started (testing/win32/exit_after_thread_starts.cpp says why): the
  # object comes with the library into each program's link.
  add_library(orvane_exit_after_thread_starts OBJECT
              ${CMAKE_SOURCE_DIR}/testing/win32/exit_after_thread_starts.cpp)
  set_property(TARGET gtest APPEND PROPERTY
               INTERFACE_LINK_LIBRARIES $<TARGET_OBJECTS:orvane_exit_after_thread_starts>)

  # The cross-built tests run under Wine in a prefix of this build tree,
  # created once by the fixture below before any test runs, through the one
  # launcher cmake/wine-run.sh, which gives every program of the prefix the
  # same virtual display. Tests whose windows must not be covered, or that
  # read the screen, take ORVANE_DISPLAY_LOCK.
  set(ORVANE_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(ORVANE_WINE_RUN ${CMAKE_SOURCE_DIR}/cmake/wine-run.sh)
  set(ORVANE_DISPLAY_LOCK wine_display)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(ORVANE_WINEARCH win64)
  else()
    set(ORVANE_WINEARCH win32)
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVANE_WINE_RUN};${ORVANE_WINEPREFIX};${ORVANE_WINEARCH}
      CACHE STRING "" FORCE)
  add_test(NAME wineprefix_setup
           COMMAND ${ORVANE_WINE_RUN} ${ORVANE_WINEPREFIX} ${ORVANE_WINEARCH} --init)
  set_tests_properties(wineprefix_setup PROPERTIES FIXTURES_SETUP wineprefix)
  # Ends the prefix's display and wineserver once the tests are done.
  add_test(NAME wineprefix_shutdown
           COMMAND ${ORVANE_WINE_RUN} ${ORVANE_WINEPREFIX} ${ORVANE_WINEARCH} --shutdown)
  set_tests_properties(wineprefix_shutdown PROPERTIES FIXTURES_CLEANUP wineprefix)
else()
  find_package(GTest REQUIRED)
endif()

# The full-size synthetic client of the tests that need one, written once per
# build tree and test run by the test orvane_mkclient_writes_a_client (native
# builds, where orvane-mkclient is built), which sets up the fixture
# full_client.
set(ORVANE_FULL_CLIENT ${CMAKE_BINARY_DIR}/full-client)
set(ORVANE_FULL_CLIENT_SEED 9)

# Under Wine a process that ends of an unhandled fault (a stack overflow
# above all) may still exit 0. orvane_check_wine_faults() makes every test of
# the calling folder also fail on Wine's report of such a fault, once the
# folder has declared them all (a test's own fail expressions are kept); a
# cross build's orvane_add_test calls it, and a folder that declares its Wine
# tests with add_test alone calls it itself.
set(ORVANE_WINE_FAULT_REGEX "Unhandled (stack overflow|exception|page fault)")
function(orvane_fail_folder_tests_on_wine_faults)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} FAIL_REGULAR_EXPRESSION expressions)
    if(NOT expressions)
      set(expressions "")
    endif()
    list(APPEND expressions "${ORVANE_WINE_FAULT_REGEX}")
    set_tests_properties(${test} PROPERTIES FAIL_REGULAR_EXPRESSION "${expressions}")
  endforeach()
endfunction()
function(orvane_check_wine_faults)
  if(NOT CMAKE_CROSSCOMPILING)
    return()
  endif()
  get_property(deferred DIRECTORY PROPERTY ORVANE_WINE_FAULTS_CHECKED)
  if(NOT deferred)
    set_property(DIRECTORY PROPERTY ORVANE_WINE_FAULTS_CHECKED ON)
    cmake_language(DEFER CALL orvane_fail_folder_tests_on_wine_faults)
  endif()
endfunction()

# orvane_add_test(NAME SOURCES... [LIBS ...]): one test binary, one ctest entry.
function(orvane_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  if(CMAKE_CROSSCOMPILING)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wineprefix)
    orvane_check_wine_faults()
  else()
    # On POSIX the machine registry is a Wine prefix's: the tests see none
    # rather than whatever the developer's ~/.wine holds.
    set_tests_properties(${name} PROPERTIES ENVIRONMENT WINEPREFIX=${CMAKE_BINARY_DIR}/no-wine-prefix)
  endif()
endfunction()
