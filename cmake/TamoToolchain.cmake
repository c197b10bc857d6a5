# Compiler flags, sanitizers and the platform differences between the native and the WebAssembly build.

add_compile_options(-Wall -Wextra)

if(TAMO_SANITIZE)
  add_compile_options(-fsanitize=${TAMO_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${TAMO_SANITIZE})
endif()

if(TAMO_FUZZ)
  # Coverage feedback for the fuzzers from all of the libraries' code, not only the targets.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(EMSCRIPTEN)
  # Emscripten has no real shared libraries: the two libraries become static archives linked into
  # each program.
  set(TAMO_LIBRARY_KIND STATIC)
  # Two builds: with threads (the resource processor's worker; pages must be cross-origin
  # isolated) and without (any page; the processor works in slices between frames).
  option(TAMO_WASM_THREADS "WebAssembly with threads (SharedArrayBuffer)" ON)
  # Exceptions on: without them a throw aborts the module, and the catch blocks that turn bad
  # input into a message (allocation sizes, files) would do nothing.
  add_compile_options(-fexceptions)
  add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sNODERAWFS=1)
  if(TAMO_WASM_THREADS)
    add_compile_options(-pthread)
    add_link_options(-pthread -Wno-pthreads-mem-growth -sPTHREAD_POOL_SIZE=4)
  endif()
  # Never -I/usr/include here: it would pull in glibc's headers. GLM alone is reached through a
  # private folder holding a link to it.
  set(TAMO_WASM_SYSINC ${CMAKE_BINARY_DIR}/wasm-sysinc)
  file(MAKE_DIRECTORY ${TAMO_WASM_SYSINC})
  file(CREATE_LINK /usr/include/glm ${TAMO_WASM_SYSINC}/glm SYMBOLIC)
  include_directories(SYSTEM ${TAMO_WASM_SYSINC})
  # Node 20's own fetch breaks loading the wasm file.
  set(CMAKE_CROSSCOMPILING_EMULATOR node;--no-experimental-fetch)
  if(TAMO_WASM_THREADS)
    set(THREADS_PREFER_PTHREAD_FLAG ON)
  endif()
  find_package(Threads REQUIRED)

  set(TAMO_ZLIB_SOURCE_DIR "" CACHE PATH "zlib sources compiled for WebAssembly (./tamo fetches them)")
  if(NOT EXISTS "${TAMO_ZLIB_SOURCE_DIR}/inflate.c")
    message(FATAL_ERROR "TAMO_ZLIB_SOURCE_DIR must point at zlib's sources (run ./tamo build wasm)")
  endif()
  file(GLOB TAMO_ZLIB_SOURCES ${TAMO_ZLIB_SOURCE_DIR}/*.c)
  list(FILTER TAMO_ZLIB_SOURCES EXCLUDE REGEX "/(example|minigzip)[^/]*\\.c$")
  add_library(tamo_zlib STATIC ${TAMO_ZLIB_SOURCES})
  target_include_directories(tamo_zlib SYSTEM PUBLIC ${TAMO_ZLIB_SOURCE_DIR})
  target_compile_options(tamo_zlib PRIVATE -w -DHAVE_UNISTD_H)
  add_library(ZLIB::ZLIB ALIAS tamo_zlib)
else()
  set(TAMO_LIBRARY_KIND SHARED)
  find_package(Threads REQUIRED)
  find_package(ZLIB REQUIRED)
endif()

if(NOT EMSCRIPTEN)
  find_path(TAMO_GLM_INCLUDE glm/glm.hpp)
  if(NOT TAMO_GLM_INCLUDE)
    message(FATAL_ERROR "GLM not found (run ./tamo setup)")
  endif()
endif()
