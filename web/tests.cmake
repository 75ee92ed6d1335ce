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

# Without --client the server takes the client the registry names, and says
# which; with none registered it says where it looked.
if(NOT ORVANE_WINDOWS)
  add_test(NAME orvane_serve_says_when_no_client_is_registered COMMAND orvane-serve --listen 127.0.0.1:0)
  set_tests_properties(orvane_serve_says_when_no_client_is_registered PROPERTIES
                       ENVIRONMENT WINEPREFIX=${CMAKE_BINARY_DIR}/no-such-prefix
                       PASS_REGULAR_EXPRESSION "no client key names a client.*no client is registered")
  add_test(NAME orvane_serve_refuses_bad_levels COMMAND orvane-serve --client . --export x --levels 3..1)
  set_tests_properties(orvane_serve_refuses_bad_levels PROPERTIES WILL_FAIL TRUE)
endif()
