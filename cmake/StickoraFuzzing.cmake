# Fuzzing needs clang's libFuzzer while the build uses g++. Sets
# STICKORA_CLANGXX and STICKORA_LIBFUZZER_WORKS (clang++ found and links a
# libFuzzer target); the fuzz targets are left out when either is missing.
# Their tests carry the label "fuzz": scripts/test.sh runs them for a few seconds
# each after the other tests; `ctest -L fuzz` or scripts/fuzz.sh run them longer.
find_program(STICKORA_CLANGXX NAMES clang++ clang++-14)
find_program(STICKORA_CLANG NAMES clang clang-14)
if(STICKORA_CLANGXX AND NOT DEFINED STICKORA_LIBFUZZER_WORKS)
  set(probe_dir ${CMAKE_BINARY_DIR}/fuzz_probe)
  file(WRITE ${probe_dir}/probe.cpp
    "#include <cstddef>\n#include <cstdint>\n"
    "extern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }\n")
  execute_process(
    COMMAND ${STICKORA_CLANGXX} -std=c++20 -fsanitize=fuzzer,address ${probe_dir}/probe.cpp -o ${probe_dir}/probe
    RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
  if(probe_result EQUAL 0)
    set(STICKORA_LIBFUZZER_WORKS ON CACHE INTERNAL "clang++ links libFuzzer")
  else()
    set(STICKORA_LIBFUZZER_WORKS OFF CACHE INTERNAL "clang++ links libFuzzer")
  endif()
endif()

# One fuzzer run as a test: STICKORA_FUZZ_SECONDS long (30 by default), one
# worker, new inputs and any crash kept in `corpus` in the build tree.
# RSS_LIMIT_MB lowers the memory at which an input counts as a failure.
#   stickora_fuzz_test(<name> COMMAND <fuzzer> CORPUS <folder> [DICT <file>] [RSS_LIMIT_MB <n>] [SEEDS <folders>...])
function(stickora_fuzz_test name)
  cmake_parse_arguments(F "" "COMMAND;CORPUS;DICT;RSS_LIMIT_MB" "SEEDS;FIXTURES" ${ARGN})
  set(flags)
  if(F_DICT)
    list(APPEND flags -dict=${F_DICT})
  endif()
  if(F_RSS_LIMIT_MB)
    list(APPEND flags -rss_limit_mb=${F_RSS_LIMIT_MB})
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/fuzz/run_fuzzer.sh ${F_COMMAND} ${F_CORPUS} ${flags} ${F_SEEDS})
  set_tests_properties(${name} PROPERTIES LABELS fuzz)
  if(F_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${F_FIXTURES}")
  endif()
endfunction()
