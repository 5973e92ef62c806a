# Remote service relay: the outbound request layer and the network commands (+ tests).
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)

file(GLOB RELAY_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/relay/*.cpp)
add_library(quorvel_relay STATIC ${RELAY_SOURCES})
target_include_directories(quorvel_relay PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(quorvel_relay
  PUBLIC quorvel_wire nlohmann_json::nlohmann_json Threads::Threads
  PRIVATE PkgConfig::CURL PkgConfig::ICU)
quorvel_warnings(quorvel_relay)
set_target_properties(quorvel_relay PROPERTIES POSITION_INDEPENDENT_CODE ON)

if(QUORVEL_TESTS)
  # The local HTTP server and the test configuration every relay test uses.
  add_library(quorvel_relay_testkit STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/relay/mock_server.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/relay/test_support.cpp)
  target_include_directories(quorvel_relay_testkit PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(quorvel_relay_testkit PUBLIC quorvel_relay GTest::gtest Threads::Threads)
  quorvel_warnings(quorvel_relay_testkit)

  file(GLOB RELAY_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/relay/*_test.cpp)
  quorvel_add_tests(PREFIX relay TEST_PREFIX "relay." SOURCES ${RELAY_TEST_SOURCES} LIBRARIES quorvel_relay_testkit)
endif()

if(QUORVEL_BENCH AND QUORVEL_TESTS)
  add_executable(relay_stream_bench ${CMAKE_CURRENT_SOURCE_DIR}/tests/relay/stream_bench.cpp)
  target_link_libraries(relay_stream_bench PRIVATE quorvel_relay_testkit)
  quorvel_warnings(relay_stream_bench)
endif()
