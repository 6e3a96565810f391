# kavrik_fuzz_target(<name>
#   SOURCES <files...>             the target's LLVMFuzzerTestOneInput (both programs)
#   [FUZZ_SOURCES <files...>]      code under test compiled into the fuzzer only
#   FUZZ_LIBRARIES <libs...>       the instrumented code under test (fuzzer)
#   REPLAY_LIBRARIES <libs...>     the ordinary build's libraries (replay)
#   [INCLUDES <dirs...>])
#
# One reader of outside input under the fuzzer, by one name everywhere:
#   fuzz_<name>         the libFuzzer program (KAVRIK_FUZZ, clang)
#   replay_<name>       the same target as a plain program over files (KAVRIK_TESTS)
#   fuzz_replay.<name>  the test that replays its committed corpus, fuzz/corpus/<name>/,
#                       under the sanitizers of the build it runs in
# The folder the call is made in is on the include path of both programs.
set(KAVRIK_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)

function(kavrik_fuzz_target name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;FUZZ_SOURCES;FUZZ_LIBRARIES;REPLAY_LIBRARIES;INCLUDES")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_SOURCES)
    message(FATAL_ERROR "kavrik_fuzz_target(${name}): SOURCES expected, not '${arg_UNPARSED_ARGUMENTS}'")
  endif()
  if(KAVRIK_FUZZ)
    add_executable(fuzz_${name} ${arg_SOURCES} ${arg_FUZZ_SOURCES})
    target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR} ${arg_INCLUDES})
    target_compile_options(fuzz_${name} PRIVATE ${KAVRIK_FUZZ_FLAGS})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(fuzz_${name} PRIVATE ${arg_FUZZ_LIBRARIES} kavrik_warnings)
  endif()
  if(KAVRIK_TESTS)
    add_executable(replay_${name} ${arg_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    target_include_directories(replay_${name} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR} ${arg_INCLUDES})
    target_link_libraries(replay_${name} PRIVATE ${arg_REPLAY_LIBRARIES} kavrik_warnings)
    add_test(NAME fuzz_replay.${name} COMMAND replay_${name} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
  endif()
endfunction()
