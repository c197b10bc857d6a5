# tamo_native_test_host: the browser side of the plug-in, in-process, for tests and tools: a
# browser host whose main-thread queue the caller pumps, recording page scripts and events and
# answering downloads from a folder, and plug-in windows in memory. Included from
# plugin/CMakeLists.txt; native builds only. Sources: the Native*.cpp files beside this one.
file(GLOB tamo_native_test_host_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Native*.cpp)
list(FILTER tamo_native_test_host_sources EXCLUDE REGEX "_test\\.cpp$")
add_library(tamo_native_test_host STATIC ${tamo_native_test_host_sources})
# Its graphics context (NativeGraphicsContext) is the native host's EGL pixel buffer.
target_link_libraries(tamo_native_test_host PUBLIC npTamoWeb tamo_native_host)
