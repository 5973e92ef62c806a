# The page-call transport, beside the window shell and below it:
#   quorvel_page_call      the page message and reply envelope, the start-up page script, the
#                          carrier's side in the program, the main-loop queue and the transport
#   quorvel-web-extension  the web process extension that carries calls (page_call/carrier.hpp)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0)
pkg_check_modules(GIO_UNIX REQUIRED IMPORTED_TARGET gio-unix-2.0)
pkg_check_modules(WEBKIT_EXTENSION REQUIRED IMPORTED_TARGET webkit2gtk-web-extension-4.1)

set(PAGE_CALL_SRC ${CMAKE_CURRENT_SOURCE_DIR}/src/page_call)
add_library(quorvel_page_call STATIC
  ${PAGE_CALL_SRC}/carrier.cpp
  ${PAGE_CALL_SRC}/envelope.cpp
  ${PAGE_CALL_SRC}/main_queue.cpp
  ${PAGE_CALL_SRC}/memory_file.cpp
  ${PAGE_CALL_SRC}/navigation_rules.cpp
  ${PAGE_CALL_SRC}/page_script.cpp
  ${PAGE_CALL_SRC}/transport.cpp)
target_include_directories(quorvel_page_call PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(quorvel_page_call PUBLIC quorvel_wire quorvel_json quorvel_engine PkgConfig::WEBKIT PkgConfig::GIO_UNIX)
quorvel_warnings(quorvel_page_call)

# The program looks for the extension in ../lib/quorvel beside its own folder, in the build
# tree as once installed.
add_library(quorvel-web-extension MODULE
  ${PAGE_CALL_SRC}/web_extension.cpp
  ${PAGE_CALL_SRC}/memory_file.cpp
  ${PAGE_CALL_SRC}/navigation_rules.cpp)
target_include_directories(quorvel-web-extension PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(quorvel-web-extension PRIVATE PkgConfig::WEBKIT_EXTENSION PkgConfig::GIO_UNIX)
set_target_properties(quorvel-web-extension PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/quorvel
  CXX_VISIBILITY_PRESET hidden)
quorvel_warnings(quorvel-web-extension)

if(QUORVEL_TESTS)
  # The *_glib_test files run the GLib main loop; none needs a display.
  file(GLOB PAGE_CALL_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/page_call/*_test.cpp)
  quorvel_add_tests(PREFIX page_call TEST_PREFIX "page_call." SOURCES ${PAGE_CALL_TEST_SOURCES}
    LIBRARIES quorvel_page_call)
endif()

if(QUORVEL_BENCH AND NOT QUORVEL_SANITIZE)
  find_package(benchmark QUIET)
  if(benchmark_FOUND)
    add_executable(page_call_bench ${CMAKE_CURRENT_SOURCE_DIR}/tests/page_call/call_bench.cpp)
    target_link_libraries(page_call_bench PRIVATE quorvel_page_call quorvel_bridge benchmark::benchmark benchmark::benchmark_main)
    quorvel_warnings(page_call_bench)
  endif()
endif()
