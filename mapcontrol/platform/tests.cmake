# Test support of the platform layer: an in-memory registry, an environment
# that counts opens, files held open for writing; the temporary directory
# is the one of base/testing.
add_library(orvane_platform_testing STATIC testing/fake_registry.cpp testing/memory_file_system.cpp)
if(ORVANE_WINDOWS)
  target_sources(orvane_platform_testing PRIVATE testing/win32/test_files_win32.cpp)
else()
  target_sources(orvane_platform_testing PRIVATE testing/posix/test_files_posix.cpp)
endif()
target_link_libraries(orvane_platform_testing PUBLIC orvane_platform orvane_base_testing)

# The platform layer's contract tests. Each runs against the back end this
# build compiles (natively POSIX, under Wine the Win32 one) and, where there
# is one, against the in-memory fake.
orvane_add_test(platform_file_mapping_test
  SOURCES file_mapping_test.cpp $<$<BOOL:${ORVANE_WINDOWS}>:win32/file_mapping_win32_test.cpp>
  LIBS orvane_platform_testing)
orvane_add_test(platform_positioned_file_test
  SOURCES positioned_file_test.cpp $<$<NOT:$<BOOL:${ORVANE_WINDOWS}>>:posix/file_kinds_posix_test.cpp>
  LIBS orvane_platform_testing)
orvane_add_test(platform_memory_file_system_test
  SOURCES testing/memory_file_system_test.cpp
  LIBS orvane_platform_testing)
orvane_add_test(platform_file_writer_test
  SOURCES file_writer_test.cpp
  LIBS orvane_platform_testing)
orvane_add_test(platform_processors_test
  SOURCES processors_test.cpp
  LIBS orvane_platform)

if(ORVANE_WINDOWS)
  orvane_add_test(platform_registry_test
    SOURCES registry_test.cpp win32/registry_win32_test.cpp
    LIBS orvane_platform_testing)
  orvane_add_test(platform_device_context_test
    SOURCES device_context_test.cpp win32/hdc_device_context_test.cpp
    LIBS orvane_platform_testing)
else()
  orvane_add_test(platform_registry_test
    SOURCES registry_test.cpp posix/registry_posix_test.cpp
    LIBS orvane_platform_testing)
  orvane_add_test(platform_path_case_test
    SOURCES posix/path_case_posix_test.cpp
    LIBS orvane_platform_testing)
  orvane_add_test(platform_device_context_test
    SOURCES device_context_test.cpp
    LIBS orvane_platform_testing)
endif()
