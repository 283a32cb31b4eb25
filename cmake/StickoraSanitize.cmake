# Sanitizer builds of the program, tilepress, the suites and the benchmarks,
# each in a build folder of its own:
#   cmake -S . -B build-asan -G Ninja -DSTICKORA_SANITIZE=address   # ASan and UBSan
#   cmake -S . -B build-tsan -G Ninja -DSTICKORA_SANITIZE=thread    # TSan
# Every program of ours carries its sanitizer options (sanitizer_options.cpp),
# so a run by hand or by ctest, and the children a test starts, report alike;
# ASAN_OPTIONS, UBSAN_OPTIONS and TSAN_OPTIONS in the environment still come
# on top. A finding ends the run with a failure. The fuzz targets keep their
# own clang build with its sanitizers (tests/fuzz).
set(STICKORA_SANITIZE "" CACHE STRING "Sanitizers to build with: address (ASan and UBSan), thread (TSan), or empty")
set_property(CACHE STICKORA_SANITIZE PROPERTY STRINGS "" address thread)

if(STICKORA_SANITIZE STREQUAL "address")
  set(sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(STICKORA_SANITIZE STREQUAL "thread")
  set(sanitize_flags -fsanitize=thread)
elseif(NOT STICKORA_SANITIZE STREQUAL "")
  message(FATAL_ERROR "STICKORA_SANITIZE is \"${STICKORA_SANITIZE}\": use address, thread or leave it empty")
endif()

if(sanitize_flags)
  message(STATUS "Sanitizers: ${STICKORA_SANITIZE}")
  add_compile_options(${sanitize_flags})
  add_link_options(${sanitize_flags})
endif()

# stickora_sanitizer_options(<executable>): the options compiled into a program.
if(STICKORA_SANITIZE)
  set(STICKORA_TSAN_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/cmake/tsan_suppressions.txt)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/sanitizer_options.cpp.in ${CMAKE_BINARY_DIR}/sanitizer_options.cpp @ONLY)
endif()
function(stickora_sanitizer_options target)
  get_target_property(type ${target} TYPE)
  if(STICKORA_SANITIZE AND type STREQUAL "EXECUTABLE")
    target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/sanitizer_options.cpp)
  endif()
endfunction()
