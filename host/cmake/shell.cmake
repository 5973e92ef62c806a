# Window shell, embedded page files and the program targets:
#   quorvel_shell_core  pure pieces (asset lookup, MIME, policy header, capability, path scope)
#   quorvel_shell       GTK 3 + WebKitGTK 4.1 window, scheme, shell commands (over quorvel_page_call)
#   embed_page          build-time generator: dist/ -> compressed table compiled into the program
#   quorvel             the product
#   quorvel-automation  the same program, drivable by WebDriver (end-to-end tests only)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)

option(QUORVEL_DEV_SERVER "Development build: load the page from the dev server on port 1420" OFF)

set(SHELL_SRC ${CMAKE_CURRENT_SOURCE_DIR}/src)
add_library(quorvel_shell_core STATIC
  ${SHELL_SRC}/assets/asset_source.cpp
  ${SHELL_SRC}/assets/content_policy.cpp
  ${SHELL_SRC}/assets/lookup.cpp
  ${SHELL_SRC}/assets/mime.cpp
  ${SHELL_SRC}/assets/response.cpp
  ${SHELL_SRC}/shell/capability.cpp
  ${SHELL_SRC}/shell/context.cpp
  ${SHELL_SRC}/shell/download_name.cpp
  ${SHELL_SRC}/shell/gl_device.cpp
  ${SHELL_SRC}/shell/message_text.cpp
  ${SHELL_SRC}/shell/path_scope.cpp
  ${SHELL_SRC}/shell/random_hex.cpp
  ${SHELL_SRC}/shell/text_file_io.cpp)
target_include_directories(quorvel_shell_core PUBLIC ${SHELL_SRC})
target_link_libraries(quorvel_shell_core PUBLIC quorvel_engine nlohmann_json::nlohmann_json PRIVATE PkgConfig::BROTLI)
quorvel_warnings(quorvel_shell_core)

add_library(quorvel_shell STATIC
  ${SHELL_SRC}/shell/clipboard_commands.cpp
  ${SHELL_SRC}/shell/close_guard.cpp
  ${SHELL_SRC}/shell/core_commands.cpp
  ${SHELL_SRC}/shell/dialog_commands.cpp
  ${SHELL_SRC}/shell/edit_keys.cpp
  ${SHELL_SRC}/shell/main_window.cpp
  ${SHELL_SRC}/shell/navigation.cpp
  ${SHELL_SRC}/shell/runtime.cpp
  ${SHELL_SRC}/shell/scheme.cpp
  ${SHELL_SRC}/shell/shell_args.cpp
  ${SHELL_SRC}/shell/single_copy.cpp
  ${SHELL_SRC}/shell/text_file_commands.cpp
  ${SHELL_SRC}/shell/window_front.cpp)
target_link_libraries(quorvel_shell PUBLIC quorvel_shell_core quorvel_page_call quorvel_wire PkgConfig::WEBKIT PkgConfig::GIO_UNIX)
if(QUORVEL_DEV_SERVER)
  target_compile_definitions(quorvel_shell PRIVATE QUORVEL_DEV_SERVER=1)
endif()
quorvel_warnings(quorvel_shell)

# The generator and the embedded page. The page is built first (npm run build in web/),
# which writes dist/ at the top of the tree.
add_executable(embed_page ${CMAKE_CURRENT_SOURCE_DIR}/tools/embed_page.cpp)
target_link_libraries(embed_page PRIVATE PkgConfig::BROTLI PkgConfig::GLIB)
quorvel_warnings(embed_page)

set(QUORVEL_DIST_DIR ${PROJECT_SOURCE_DIR}/dist)
set(QUORVEL_ICON_RGBA ${CMAKE_CURRENT_SOURCE_DIR}/icons/32x32.rgba)
set(PAGE_ASSETS_CPP ${CMAKE_CURRENT_BINARY_DIR}/generated/page_assets.cpp)
# The generator leaves the table alone when its text is the same (a page built again without a
# change), so the stamp, not the table, tells the build that the generator has run.
set(PAGE_ASSETS_STAMP ${CMAKE_CURRENT_BINARY_DIR}/generated/page_assets.stamp)
file(GLOB_RECURSE QUORVEL_DIST_FILES CONFIGURE_DEPENDS ${QUORVEL_DIST_DIR}/*)
if(EXISTS ${QUORVEL_DIST_DIR}/index.html)
  add_custom_command(
    OUTPUT ${PAGE_ASSETS_STAMP}
    BYPRODUCTS ${PAGE_ASSETS_CPP}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
    COMMAND embed_page ${QUORVEL_DIST_DIR} ${PAGE_ASSETS_CPP} --icon ${QUORVEL_ICON_RGBA}
    COMMAND ${CMAKE_COMMAND} -E touch ${PAGE_ASSETS_STAMP}
    DEPENDS embed_page ${QUORVEL_DIST_FILES} ${QUORVEL_ICON_RGBA}
    COMMENT "Embedding the page build (dist/)"
    VERBATIM)
else()
  # Configuring works without the page so the other areas build; the program does not.
  add_custom_command(
    OUTPUT ${PAGE_ASSETS_STAMP}
    BYPRODUCTS ${PAGE_ASSETS_CPP}
    COMMAND ${CMAKE_COMMAND} -E echo "error: ${QUORVEL_DIST_DIR}/index.html is missing. Build the page first: (cd web && npm ci && npm run build)"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endif()
add_library(quorvel_page STATIC ${PAGE_ASSETS_CPP} ${PAGE_ASSETS_STAMP})
target_link_libraries(quorvel_page PUBLIC quorvel_shell_core)

set(QUORVEL_MAIN_SOURCES
  ${SHELL_SRC}/main/context_build.cpp
  ${SHELL_SRC}/main/start.cpp)
foreach(program quorvel quorvel-automation)
  if(program STREQUAL "quorvel")
    add_executable(${program} ${SHELL_SRC}/main/main.cpp ${QUORVEL_MAIN_SOURCES})
  else()
    add_executable(${program} ${SHELL_SRC}/main/main_automation.cpp ${QUORVEL_MAIN_SOURCES})
  endif()
  target_link_libraries(${program} PRIVATE quorvel_shell quorvel_page quorvel_bridge quorvel_relay)
  add_dependencies(${program} quorvel-web-extension)
  quorvel_warnings(${program})
endforeach()

install(TARGETS quorvel RUNTIME DESTINATION bin)
install(TARGETS quorvel-web-extension LIBRARY DESTINATION lib/quorvel)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/icons/quorvel.desktop DESTINATION share/applications)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/icons/32x32.png DESTINATION share/icons/hicolor/32x32/apps RENAME quorvel.png)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/icons/128x128.png DESTINATION share/icons/hicolor/128x128/apps RENAME quorvel.png)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/icons/128x128@2x.png DESTINATION share/icons/hicolor/256x256/apps RENAME quorvel.png)

if(QUORVEL_TESTS)
  file(GLOB SHELL_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/shell/*_test.cpp)
  quorvel_add_tests(PREFIX shell TEST_PREFIX "shell." SOURCES ${SHELL_TEST_SOURCES}
    LIBRARIES quorvel_shell_core PkgConfig::BROTLI TARGETS_VAR SHELL_TEST_TARGETS)
  add_dependencies(shell_embed_page_tool_test embed_page)
  target_compile_definitions(shell_embed_page_tool_test PRIVATE EMBED_PAGE_TOOL="$<TARGET_FILE:embed_page>")
  foreach(target IN LISTS SHELL_TEST_TARGETS)
    if(target MATCHES "_glib_test$")
      # Needs the GLib main loop, not a display.
      target_link_libraries(${target} PRIVATE quorvel_shell)
    endif()
  endforeach()

  # End to end: the automation build driven by WebKitWebDriver through selenium-webdriver
  # (from web/node_modules). Run under scripts/with-services (Xvfb, D-Bus, keyring).
  # The sanitizer build runs everything that needs no window; the end-to-end tests drive the
  # release build.
  # A build with tests has them all: a missing tool stops the configure and says how to get it.
  if(NOT QUORVEL_SANITIZE)
    # The node the page's tools run on, chosen by scripts/node-env (the one on PATH when the
    # tools accept it, else the project's own copy that scripts/setup installs).
    execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/node-env
      OUTPUT_VARIABLE NODE_EXECUTABLE OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_VARIABLE node_missing ERROR_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE node_status)
    if(NOT node_status EQUAL 0)
      message(FATAL_ERROR "The end-to-end tests cannot run without node. ${node_missing}")
    endif()
    find_program(WEBKIT_WEBDRIVER WebKitWebDriver)
    if(NOT WEBKIT_WEBDRIVER)
      message(FATAL_ERROR "The end-to-end tests need WebKitWebDriver, which was not found: "
        "run scripts/setup, which installs it (Debian's package webkit2gtk-driver).")
    endif()
    file(GLOB E2E_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/*.test.mjs)
    foreach(script ${E2E_TESTS})
      get_filename_component(name ${script} NAME)
      string(REPLACE ".test.mjs" "" name ${name})
      add_test(NAME e2e.${name} COMMAND ${NODE_EXECUTABLE} --test --test-reporter=spec ${script})
      # A guard against a hang only: on a loaded two-core machine a file of tests takes
      # several times as long as on a quiet one.
      set_tests_properties(e2e.${name} PROPERTIES
        TIMEOUT 900
        ENVIRONMENT "QUORVEL_AUTOMATION_BINARY=$<TARGET_FILE:quorvel-automation>;QUORVEL_PRODUCT_BINARY=$<TARGET_FILE:quorvel>;QUORVEL_WEB_DIR=${PROJECT_SOURCE_DIR}/web;WEBKIT_WEBDRIVER=${WEBKIT_WEBDRIVER}")
      # One display for all: a window that maps while another test presses real keys
      # (xdotool) could take the keyboard focus, so the end-to-end tests run one at a time.
      set_tests_properties(e2e.${name} PROPERTIES RESOURCE_LOCK "quorvel_display;secret_service")
    endforeach()
  endif()
endif()
