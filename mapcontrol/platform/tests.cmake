# The platform layer's contract tests. Each runs against the back end this
# build compiles (natively POSIX, under Wine the Win32 one) and, where there
# is one, against the in-memory fake.
add_library(orvane_platform_test_files STATIC test_files.cpp)
if(ORVANE_WINDOWS)
  target_sources(orvane_platform_test_files PRIVATE win32/test_files_win32.cpp)
else()
  target_sources(orvane_platform_test_files PRIVATE posix/test_files_posix.cpp)
endif()
target_link_libraries(orvane_platform_test_files PUBLIC orvane_platform)

orvane_add_test(platform_file_mapping_test
  SOURCES file_mapping_test.cpp $<$<BOOL:${ORVANE_WINDOWS}>:win32/file_mapping_win32_test.cpp>
  LIBS orvane_platform_test_files)
orvane_add_test(platform_positioned_file_test
  SOURCES positioned_file_test.cpp
  LIBS orvane_platform_test_files)

if(ORVANE_WINDOWS)
  orvane_add_test(platform_registry_test
    SOURCES registry_test.cpp win32/registry_win32_test.cpp
    LIBS orvane_platform)
  orvane_add_test(platform_device_context_test
    SOURCES device_context_test.cpp win32/hdc_device_context_test.cpp
    LIBS orvane_platform)
else()
  orvane_add_test(platform_registry_test
    SOURCES registry_test.cpp posix/registry_posix_test.cpp
    LIBS orvane_platform_test_files)
  orvane_add_test(platform_path_case_test
    SOURCES posix/path_case_posix_test.cpp
    LIBS orvane_platform_test_files)
  orvane_add_test(platform_device_context_test
    SOURCES device_context_test.cpp
    LIBS orvane_platform)
endif()
