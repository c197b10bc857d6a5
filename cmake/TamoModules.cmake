# One module is one folder of a library (core/json, vis/sff, ...). Its CMakeLists.txt calls
#   tamo_module(<library> [THREADED] [TEST_LIBS <targets>...] [FUZZ_LIBS <targets>...])
# and the folder's files decide the rest:
#   *.cpp           sources of the library
#   *_test.cpp      GoogleTest cases, one test program per module: <library>_<module>_tests
#   *_fuzz.cpp      libFuzzer targets (fuzz builds only), seeded from fuzz/<name>/ beside them
# THREADED marks the module's tests as tests of threaded code: they also run under ThreadSanitizer.
# TEST_LIBS link into the test program only (test-only targets such as tamo_gl_testing exist only
# in builds with tests); FUZZ_LIBS into the fuzz targets only.

set(TAMO_FUZZ_SECONDS 20 CACHE STRING "Length of each fuzz target's run inside the test suite")

# tamo_discover_tests(<test program> LABELS <label>...): registers every GoogleTest case of the
# program with ctest, found when ctest runs, and labels them. A "threads" label also makes the
# ThreadSanitizer job build the program.
function(tamo_discover_tests exe)
  cmake_parse_arguments(D "" "" "LABELS" ${ARGN})
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST TEST_LIST ${exe}_TESTS NO_PRETTY_VALUES)
  # Labels are set after discovery, at ctest time: the discovery script cannot pass a list.
  set(label_script ${CMAKE_CURRENT_BINARY_DIR}/${exe}_labels.cmake)
  file(WRITE ${label_script}
       "if(${exe}_TESTS)\n  set_tests_properties(\${${exe}_TESTS} PROPERTIES LABELS \"${D_LABELS}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_script})
  if("threads" IN_LIST D_LABELS)
    add_dependencies(tamo_threaded_tests ${exe})
  endif()
endfunction()

# tamo_fuzz_targets(<label> <libraries>...): one libFuzzer target per *_fuzz.cpp of the current
# folder (fuzz builds only), linked to the libraries and run by ctest with the folder's seeds from
# fuzz/<name>/ and its dictionary fuzz/<name>.dict, labelled "fuzz" and <label>.
function(tamo_fuzz_targets label)
  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_fuzz.cpp)
  if(NOT TAMO_FUZZ)
    return()
  endif()
  foreach(fuzz_source ${fuzzers})
    get_filename_component(name ${fuzz_source} NAME_WE)
    add_executable(${name} ${fuzz_source})
    target_link_libraries(${name} PRIVATE ${ARGN})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
    file(MAKE_DIRECTORY ${corpus})
    set(args -max_total_time=${TAMO_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=10)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name}.dict)
      list(APPEND args -dict=${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name}.dict)
    endif()
    set(seeds "")
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name})
      set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name})
    endif()
    add_test(NAME fuzz.${name} COMMAND ${name} ${args} ${corpus} ${seeds})
    set_tests_properties(fuzz.${name} PROPERTIES LABELS "fuzz;${label}")
  endforeach()
endfunction()

function(tamo_module library)
  cmake_parse_arguments(M "THREADED" "" "TEST_LIBS;FUZZ_LIBS" ${ARGN})
  get_filename_component(module ${CMAKE_CURRENT_SOURCE_DIR} NAME)

  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_(test|fuzz)\\.cpp$")
  target_sources(${library} PRIVATE ${sources})

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  # Only the core library's tests run under Node: everything else needs GL or the page.
  if(EMSCRIPTEN AND NOT library STREQUAL "ViewerCore")
    set(tests "")
  endif()
  if(TAMO_TESTS AND tests)
    set(exe ${library}_${module}_tests)
    add_executable(${exe} ${tests})
    target_link_libraries(${exe} PRIVATE ${library} ${M_TEST_LIBS} GTest::gtest_main)
    target_compile_definitions(${exe} PRIVATE TAMO_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/testdata")
    set(labels unit ${module})
    if(M_THREADED)
      list(APPEND labels threads)
    endif()
    if(EMSCRIPTEN)
      add_test(NAME ${exe} COMMAND ${exe})
      set_tests_properties(${exe} PROPERTIES LABELS "${labels};wasm")
    else()
      tamo_discover_tests(${exe} LABELS ${labels})
    endif()
  endif()

  tamo_fuzz_targets(${module} ${library} ${M_FUZZ_LIBS})
endfunction()
