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
  foreach(src ${JSON_TEST_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    add_executable(json_${name} ${src})
    target_link_libraries(json_${name} PRIVATE quorvel_json GTest::gtest GTest::gtest_main)
    quorvel_warnings(json_${name})
    gtest_discover_tests(json_${name} TEST_PREFIX "json." DISCOVERY_TIMEOUT 60)
  endforeach()
endif()
