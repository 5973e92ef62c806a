# Benchmark programs (not tests): built with QUORVEL_BENCH, run by hand or by the perf scripts.
#   quorvel_bare_view  a bare GTK 3 + WebKitGTK 4.1 window with one small page: the start-up
#                      reference that first_paint.py and perf.mjs measure the program against
if(QUORVEL_BENCH)
  pkg_check_modules(BENCH_WEBKIT IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0)
  if(BENCH_WEBKIT_FOUND)
    add_executable(quorvel_bare_view ${CMAKE_CURRENT_SOURCE_DIR}/bench/bare_view.cpp)
    target_link_libraries(quorvel_bare_view PRIVATE PkgConfig::BENCH_WEBKIT)
    quorvel_warnings(quorvel_bare_view)
  endif()
endif()
