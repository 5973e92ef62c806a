# JSON layer shared by the bridge and the relay: reading text from outside, the page reply
# and request body forms (+ tests).
file(GLOB JSON_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/json/*.cpp)
add_library(quorvel_json STATIC ${JSON_SOURCES})
target_include_directories(quorvel_json PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(quorvel_json PUBLIC quorvel_engine nlohmann_json::nlohmann_json)
quorvel_warnings(quorvel_json)
set_target_properties(quorvel_json PROPERTIES POSITION_INDEPENDENT_CODE ON)

if(QUORVEL_TESTS)
  file(GLOB JSON_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/json/*_test.cpp)
  quorvel_add_tests(PREFIX json TEST_PREFIX "json." SOURCES ${JSON_TEST_SOURCES} LIBRARIES quorvel_json)
endif()

if(QUORVEL_BENCH AND NOT QUORVEL_SANITIZE)
  find_package(benchmark QUIET)
  if(benchmark_FOUND)
    add_executable(json_bench ${CMAKE_CURRENT_SOURCE_DIR}/tests/json/json_bench.cpp)
    target_link_libraries(json_bench PRIVATE quorvel_json benchmark::benchmark benchmark::benchmark_main)
    quorvel_warnings(json_bench)
  endif()
endif()
