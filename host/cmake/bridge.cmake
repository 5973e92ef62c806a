# Command bridge: wire records, argument reading, dispatcher, engine and credential commands.
pkg_check_modules(SECRET REQUIRED IMPORTED_TARGET libsecret-1)

file(GLOB BRIDGE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/src/bridge/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/commands/*.cpp)
add_library(quorvel_bridge STATIC ${BRIDGE_SOURCES})
target_include_directories(quorvel_bridge PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(quorvel_bridge
  PUBLIC quorvel_engine quorvel_json nlohmann_json::nlohmann_json Threads::Threads
  PRIVATE PkgConfig::SECRET)
quorvel_warnings(quorvel_bridge)
set_target_properties(quorvel_bridge PROPERTIES POSITION_INDEPENDENT_CODE ON)

if(QUORVEL_TESTS)
  # One executable per test file; the *_it.cpp files need a running Secret Service and are
  # run through scripts/with-services like every other test.
  file(GLOB BRIDGE_TEST_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/bridge/*_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/bridge/*_it.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/commands/*_test.cpp)
  foreach(src ${BRIDGE_TEST_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    add_executable(bridge_${name} ${src})
    target_link_libraries(bridge_${name} PRIVATE quorvel_bridge GTest::gtest GTest::gtest_main)
    target_include_directories(bridge_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    quorvel_warnings(bridge_${name})
    if(name MATCHES "_it$")
      # One keyring for the whole run: tests that write its items take turns.
      gtest_discover_tests(bridge_${name} TEST_PREFIX "bridge." DISCOVERY_TIMEOUT 60
        PROPERTIES RESOURCE_LOCK secret_service)
    else()
      gtest_discover_tests(bridge_${name} TEST_PREFIX "bridge." DISCOVERY_TIMEOUT 60)
    endif()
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
