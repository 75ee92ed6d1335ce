# The server's tests: tile paths, every error answer, ETags, files changed
# and cut short under a running server (web_test); the page in a real
# browser, against a running server and its static export (browser_test).
orvane_add_test(web_test
  SOURCES web_test.cpp
  LIBS orvane_web orvane_testing)
if(ORVANE_WINDOWS)
  target_link_libraries(web_test PRIVATE ws2_32 mswsock)
endif()

if(NOT ORVANE_WINDOWS AND NOT ORVANE_SANITIZE)
  find_program(ORVANE_NODE node)
  set(ORVANE_CHROMIUM /usr/lib/chromium/chromium CACHE FILEPATH "The browser binary of Debian's chromium package")
  add_test(NAME web_browser_test
           COMMAND ${ORVANE_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/browser_test.cjs
                   --serve $<TARGET_FILE:orvane-serve> --render $<TARGET_FILE:orvane-render>
                   --mkclient $<TARGET_FILE:orvane-mkclient> --modules ${CMAKE_BINARY_DIR}/web/npm/node_modules
                   --out ${CMAKE_BINARY_DIR}/web/tests --chromium ${ORVANE_CHROMIUM})
  set_tests_properties(web_browser_test PROPERTIES TIMEOUT 300 RUN_SERIAL FALSE
                       ENVIRONMENT WINEPREFIX=${CMAKE_BINARY_DIR}/no-wine-prefix)
endif()

# Under Wine: orvane-serve.exe answers the same pixels as the native server
# (of the native preset's build, which make test builds first).
if(ORVANE_WINDOWS AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  find_program(ORVANE_NODE node)
  set(native ${CMAKE_SOURCE_DIR}/build/native)
  add_test(NAME web_wine_tile_test
           COMMAND ${ORVANE_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/wine_tile_test.cjs
                   --wine "${ORVANE_WINE_RUN} ${ORVANE_WINEPREFIX} ${ORVANE_WINEARCH}"
                   --exe $<TARGET_FILE:orvane-serve> --native ${native}/web/orvane-serve
                   --mkclient ${native}/tools/orvane-mkclient --out ${CMAKE_CURRENT_BINARY_DIR}/wine-tile-test)
  set_tests_properties(web_wine_tile_test PROPERTIES FIXTURES_REQUIRED wineprefix SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
