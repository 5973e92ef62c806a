# The page-host bridge in layers, each a library of its own that links only downward:
#   quorvel_wire         the call, responder and texts, argument reading, the wire
#                        records, and the credential-store and services interfaces
#   quorvel_commands     engine commands over the wire records
#   quorvel_credentials  the credential entries, their commands and messages, and the
#                        Secret Service credential store
#   quorvel_bridge       command table, dispatcher, the synchronous command table
pkg_check_modules(SECRET REQUIRED IMPORTED_TARGET libsecret-1)

set(HOST_SRC ${CMAKE_CURRENT_SOURCE_DIR}/src)
foreach(layer wire commands credentials bridge)
  file(GLOB ${layer}_sources CONFIGURE_DEPENDS ${HOST_SRC}/${layer}/*.cpp)
  add_library(quorvel_${layer} STATIC ${${layer}_sources})
  target_include_directories(quorvel_${layer} PUBLIC ${HOST_SRC})
  quorvel_warnings(quorvel_${layer})
  set_target_properties(quorvel_${layer} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endforeach()
target_link_libraries(quorvel_wire PUBLIC quorvel_json quorvel_engine nlohmann_json::nlohmann_json Threads::Threads)
target_link_libraries(quorvel_commands PUBLIC quorvel_wire quorvel_engine)
target_link_libraries(quorvel_credentials PUBLIC quorvel_wire quorvel_engine PRIVATE PkgConfig::SECRET)
target_link_libraries(quorvel_bridge PUBLIC quorvel_commands quorvel_credentials quorvel_wire)

if(QUORVEL_TESTS)
  # One executable per test file, named and prefixed by its layer; the *_it.cpp files need a
  # running Secret Service and are run through scripts/with-services like every other test.
  foreach(layer wire commands credentials bridge)
    file(GLOB layer_tests CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/${layer}/*_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/${layer}/*_it.cpp)
    # Tests may reach above their own layer (a command test answering through the dispatcher).
    quorvel_add_tests(PREFIX ${layer} TEST_PREFIX "${layer}." SOURCES ${layer_tests}
      LIBRARIES quorvel_bridge INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endforeach()
endif()

if(QUORVEL_BENCH AND NOT QUORVEL_SANITIZE)
  find_package(benchmark QUIET)
  if(benchmark_FOUND)
    add_executable(bridge_bench ${CMAKE_CURRENT_SOURCE_DIR}/tests/bridge/dispatch_bench.cpp)
    target_link_libraries(bridge_bench PRIVATE quorvel_bridge benchmark::benchmark benchmark::benchmark_main)
    quorvel_warnings(bridge_bench)
  endif()
endif()
