# Fuzz targets for the host's readers of outside bytes, one per source file in fuzz/, each with
# its seed corpus in fuzz/corpus/<name> (see quorvel_fuzz_target in the top-level build).
set(HOST_FUZZ ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
quorvel_fuzz_target(${HOST_FUZZ}/json_text.cpp quorvel_json)
quorvel_fuzz_target(${HOST_FUZZ}/page_message.cpp quorvel_page_call)
quorvel_fuzz_target(${HOST_FUZZ}/address.cpp quorvel_relay PkgConfig::CURL)
quorvel_fuzz_target(${HOST_FUZZ}/reply.cpp quorvel_relay)
