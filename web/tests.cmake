# The server's tests: tile paths, every error answer, ETags, files changed
# and cut short under a running server (web_test); the page in a real
# browser, against a running server and its static export (browser_test).
orvane_add_test(web_test
  SOURCES web_test.cpp
  LIBS orvane_web orvane_testing)
if(ORVANE_WINDOWS)
  target_link_libraries(web_test PRIVATE ws2_32 mswsock)
endif()
