# The fuzz harnesses and their replay program, shared by the libFuzzer build (fuzz/) and the normal test
# build (tests/fuzzcases/), which replays saved inputs without libFuzzer.
#   fuzz_harness  a table file and its memo file from bytes, opened and read completely (table_harness.h);
#                 a record copy step from bytes, run with the byte moves and with the text rules
#                 (transfer_harness.h); an ads.ini from bytes, saved as the window saves it
#                 (settings_harness.h); a copy's manifest from bytes, read and written again
#                 (manifest_harness.h)
#   fuzz_replay   feeds saved inputs (or every fixture table, or made-up steps) to the same harnesses
if(NOT TARGET fuzz_harness)
  add_library(fuzz_harness STATIC ${CMAKE_SOURCE_DIR}/fuzz/table_harness.cpp
              ${CMAKE_SOURCE_DIR}/fuzz/transfer_harness.cpp ${CMAKE_SOURCE_DIR}/fuzz/settings_harness.cpp
              ${CMAKE_SOURCE_DIR}/fuzz/manifest_harness.cpp)
  target_include_directories(fuzz_harness PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(fuzz_harness PUBLIC store store_testing shell_core)

  add_executable(fuzz_replay ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
  target_link_libraries(fuzz_replay PRIVATE fuzz_harness)
endif()
