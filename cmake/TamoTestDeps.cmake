# GoogleTest: Debian's package natively; compiled from Debian's sources for WebAssembly.
if(EMSCRIPTEN)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# Builds every test of code that runs on more than one thread (the ThreadSanitizer job builds only these).
add_custom_target(tamo_threaded_tests)
