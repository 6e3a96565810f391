# The receive chain and the decoder alone (modem, protocol, the fan-out, the test-signal
# synthesizer) with their tests: what a build for another processor compiles and runs, since
# none of it needs more than the compiler and the C++ library. GoogleTest is built from Debian's
# sources with the same compiler; the JSON encoder (headers only) comes from the build machine.
find_path(KAVRIK_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH REQUIRED)
# Only its own folder: the build machine's system headers must not reach another processor's build.
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/json-include)
file(CREATE_LINK ${KAVRIK_JSON_INCLUDE}/nlohmann ${PROJECT_BINARY_DIR}/json-include/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${PROJECT_BINARY_DIR}/json-include)

# GCC 12 warns of overlapping copies inside std::string that cannot happen (its bug 105651),
# and only where it inlines them as it does for arm64.
target_compile_options(kavrik_warnings INTERFACE -Wno-restrict)

add_subdirectory(modem)
# The display check opens libxcb through it; the rest of platform/ is not built here.
add_library(kavrik_dynamic_library STATIC ${PROJECT_SOURCE_DIR}/platform/dynamic_library.cpp)
target_include_directories(kavrik_dynamic_library PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kavrik_dynamic_library PRIVATE ${CMAKE_DL_LIBS} kavrik_warnings)
add_subdirectory(platform/io)
add_subdirectory(protocol)
add_subdirectory(tools/pdubuild)
add_subdirectory(tools/synth)
add_subdirectory(ui/program)

if(KAVRIK_TESTS)
  add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  include(GoogleTest)
  set(tests ${PROJECT_SOURCE_DIR}/tests)
  # The modem's tests but those reading WAV recordings, which need libsndfile.
  add_executable(modem_tests
    ${tests}/modem/acquisition_test.cpp
    ${tests}/modem/capture_test.cpp
    ${tests}/modem/channel_pass_test.cpp
    ${tests}/modem/demapper_test.cpp
    ${tests}/modem/deinterleaver_viterbi_test.cpp
    ${tests}/modem/equaliser_test.cpp
    ${tests}/modem/front_end_test.cpp
    ${tests}/modem/queue_and_samples_test.cpp
    ${tests}/modem/soft_demapper_test.cpp)
  target_link_libraries(modem_tests PRIVATE kavrik_modem GTest::gtest_main kavrik_warnings)
  # Synthesized bursts of every mode through the whole receive chain and the decoder.
  add_executable(modem_end_to_end_tests ${tests}/endtoend/end_to_end_test.cpp)
  target_link_libraries(modem_end_to_end_tests PRIVATE kavrik_modem kavrik_protocol kavrik_synth GTest::gtest_main kavrik_warnings)
  target_include_directories(modem_end_to_end_tests PRIVATE ${tests}/modem)
  # The protocol's tests but those that need the Squitters window or WAV recordings.
  add_executable(protocol_tests
    ${tests}/protocol/aircraft_table_test.cpp
    ${tests}/protocol/burst_report_test.cpp
    ${tests}/protocol/crc_formatters_test.cpp
    ${tests}/protocol/frame_judge_test.cpp
    ${tests}/protocol/hfnpdu_acars_test.cpp
    ${tests}/protocol/mpdu_lpdu_test.cpp
    ${tests}/protocol/output_sink_test.cpp
    ${tests}/protocol/scenario_test.cpp
    ${tests}/protocol/squitter_test.cpp
    ${tests}/protocol/station_data_test.cpp
    ${tests}/protocol/text_formatter_test.cpp
    ${tests}/protocol/text_tables_test.cpp)
  target_link_libraries(protocol_tests PRIVATE kavrik_protocol kavrik_fan_out kavrik_pdu_builders GTest::gtest_main kavrik_warnings)
  target_include_directories(protocol_tests PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/protocol ${tests}/modem)
  target_compile_definitions(protocol_tests PRIVATE KAVRIK_FUZZ_CORPUS_DIR="${PROJECT_SOURCE_DIR}/fuzz/corpus")
  foreach(t IN ITEMS modem_tests modem_end_to_end_tests protocol_tests)
    # Listed when ctest runs, under the emulator, not at build time.
    gtest_discover_tests(${t} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300 PROPERTIES TIMEOUT 1800)
  endforeach()
endif()
