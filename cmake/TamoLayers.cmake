# The layers, lowest first: core, egl, vis, plugin, the hosts (plugin/host/{egl,native,web}), tools
# and bench. Headers are named from the source root ("core/json/JsonNode.h"), but the source root
# itself is on no include path: each library exposes an include root of its own in the build folder,
# <build>/layers/<name>, holding symbolic links to its folder only. A target sees the roots of the
# libraries it links, so a source that names a header of a layer above its own is not found and
# fails to compile; tamo_layer_tests below checks that (ctest label "layers"). Links rather than
# copies: the compiler reads the sources' own files, and only a header added to a folder mirrored
# in part (plugin/, plugin/host/) reconfigures. The tools and bench, the top layer, need no root:
# nothing links them.

set(TAMO_LAYER_ROOT ${CMAKE_BINARY_DIR}/layers)

# Mirrors <source> at <link>: a link to the whole folder, or, when an excluded folder lies within
# it, a real folder of links to its headers and folders, the excluded ones left out.
function(_tamo_layer_mirror source link excluded)
  if(source IN_LIST excluded)
    return()
  endif()
  set(partial FALSE)
  foreach(folder ${excluded})
    string(FIND "${folder}" "${source}/" at)
    if(at EQUAL 0)
      set(partial TRUE)
    endif()
  endforeach()
  if(NOT partial)
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} current)
      if(current STREQUAL source)
        return()
      endif()
    endif()
    # A folder that was mirrored in part before holds links only: removing it leaves the sources alone.
    file(REMOVE_RECURSE ${link})
    file(CREATE_LINK ${source} ${link} SYMBOLIC)
    return()
  endif()
  if(IS_SYMLINK ${link})
    file(REMOVE ${link})
  endif()
  file(MAKE_DIRECTORY ${link})
  # A file added to a partly mirrored folder reconfigures the build, so that its link appears.
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${source}/*)
  # Links whose source entry went away (moved or deleted headers) are dropped.
  file(GLOB old LIST_DIRECTORIES true ${link}/*)
  foreach(entry ${old})
    get_filename_component(name ${entry} NAME)
    if(NOT EXISTS ${source}/${name} OR ${source}/${name} IN_LIST excluded OR NOT ${entry} MATCHES "\\.h$|/[^.]*$")
      if(IS_SYMLINK ${entry})
        file(REMOVE ${entry})
      endif()
    endif()
  endforeach()
  foreach(entry ${entries})
    get_filename_component(name ${entry} NAME)
    if(NOT IS_DIRECTORY ${entry} AND NOT name MATCHES "\\.h$")
      continue() # headers only
    endif()
    _tamo_layer_mirror(${entry} ${link}/${name} "${excluded}")
  endforeach()
endfunction()

# tamo_layer(<target> <root name> <folder> [EXCLUDE <folder>...]): gives <target> (PUBLIC, or
# INTERFACE for an interface library, PRIVATE for an executable) the include root <root name> that
# holds <folder> (relative to the source root) without the excluded folders beneath it.
function(tamo_layer target name folder)
  cmake_parse_arguments(L "" "" "EXCLUDE" ${ARGN})
  set(root ${TAMO_LAYER_ROOT}/${name})
  set(excluded "")
  foreach(folder_out ${L_EXCLUDE})
    list(APPEND excluded ${PROJECT_SOURCE_DIR}/${folder_out})
  endforeach()
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  _tamo_layer_mirror(${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} "${excluded}")
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(scope PRIVATE)
  elseif(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  else()
    set(scope PUBLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# tamo_layer_tests(): one ctest per case below (label "layers"): a source that includes only the
# header given is compiled with the include folders and definitions of the target given, as a source
# of that target would be, and must compile (pass) or fail because the header is not found (fail).
function(tamo_layer_tests)
  set(cases
      # target                 header                                    expected
      ViewerCore               core/json/JsonNode.h                      pass
      ViewerCore               egl/EglConfigChoice.h                     fail
      ViewerCore               vis/scene/Scene.h                         fail
      TamoEgl                  core/base/Logger.h                        pass
      TamoEgl                  vis/scene/Scene.h                         fail
      TamoEgl                  plugin/host/GraphicsContext.h             fail
      ViewerVis                core/json/JsonNode.h                      pass
      ViewerVis                plugin/host/GraphicsContext.h             fail
      ViewerVis                plugin/TamoViewerWeb.h                    fail
      npTamoWeb                vis/render/FeatureInfo.h                  pass
      npTamoWeb                plugin/host/GraphicsContext.h             pass
      npTamoWeb                plugin/host/native/NativeBrowserHost.h    fail
      npTamoWeb                plugin/host/egl/Antialiasing.h            fail
      npTamoWeb                plugin/host/web/WebKeys.h                 fail
      tamo_host_egl            egl/EglConfigChoice.h                     pass
      tamo_host_egl            plugin/host/native/NativeBrowserHost.h    fail
      tamoweb                  plugin/host/egl/Antialiasing.h            pass
      tamoweb                  plugin/PageLog.h                          pass
      tamoweb                  plugin/host/native/NativeBrowserHost.h    fail
      tamo_native_test_host    plugin/PageLog.h                          pass
      tamo_native_test_host    plugin/host/egl/Antialiasing.h            pass
      tamo_native_test_host    plugin/host/web/WebKeys.h                 fail
      tamo_headless            egl/FrameReadBack.h                       pass
      tamo_headless            vis/scene/Scene.h                         fail
      tamo_render_job          egl/headless/HeadlessFrame.h              pass
      tamo_render_job          plugin/host/native/NativeBrowserHost.h    fail)
  set(dir ${CMAKE_BINARY_DIR}/layer-cases)
  while(cases)
    list(POP_FRONT cases target header expected)
    if(NOT TARGET ${target})
      continue() # a target of the other platform
    endif()
    string(REGEX REPLACE "[/.]" "_" probe "${target}.${header}")
    string(REGEX REPLACE "_h$" "" probe "${probe}")
    # Known only once the targets are generated: the include folders of the target and of all it links.
    file(GENERATE OUTPUT ${dir}/${probe}.cmake CONTENT
         "set(includes \"$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>\")\nset(definitions \"$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>\")\n")
    add_test(NAME layers.${probe}
             COMMAND ${CMAKE_COMMAND} -DCOMPILER=${CMAKE_CXX_COMPILER} -DFLAGS=${dir}/${probe}.cmake
                     -DHEADER=${header} -DEXPECTED=${expected} -DSOURCE=${dir}/${probe}.cpp
                     -P ${PROJECT_SOURCE_DIR}/cmake/TamoLayerCheck.cmake)
    set_tests_properties(layers.${probe} PROPERTIES LABELS "layers")
  endwhile()
endfunction()
