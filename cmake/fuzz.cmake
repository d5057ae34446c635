# The fuzzing configuration (-DKWZ_FUZZ=ON, clang only, a build directory of
# its own: build-fuzz). Every core library is compiled for libFuzzer's
# coverage and with AddressSanitizer and UndefinedBehaviorSanitizer, so a
# harness finds faults in the decoders themselves and not only in its own
# few lines; any undefined behaviour stops the run like a crash. The
# harnesses in fuzz/ link libFuzzer's main (kwz_fuzz_target).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "KWZ_FUZZ needs clang: cmake -DKWZ_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ ...")
endif()

set(KWZ_SANITIZERS address,undefined)
add_compile_options(-fsanitize=fuzzer-no-link,${KWZ_SANITIZERS} -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=${KWZ_SANITIZERS})

# fuzz_<what>.cpp becomes the harness fuzz_<what>, with its seed corpus in
# fuzz/corpus/<what>/.
function(kwz_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${name}.cpp ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE kwz_fuzz_support ${ARG_LINK})
  set_property(GLOBAL APPEND PROPERTY KWZ_FUZZ_TARGETS ${name})
endfunction()
