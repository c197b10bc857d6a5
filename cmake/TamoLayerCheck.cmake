# Run by the "layers" tests (cmake -P, see tamo_layer_tests in TamoLayers.cmake): compiles a source
# that includes HEADER alone, with the include folders and definitions written to FLAGS, and checks
# the outcome against EXPECTED: "pass" must compile, "fail" must fail for want of that header.
include(${FLAGS})
file(WRITE ${SOURCE} "#include \"${HEADER}\"\n")
set(args -std=c++17 -fsyntax-only)
foreach(folder ${includes})
  list(APPEND args -I${folder})
endforeach()
foreach(definition ${definitions})
  list(APPEND args -D${definition})
endforeach()
execute_process(COMMAND ${COMPILER} ${args} ${SOURCE} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(EXPECTED STREQUAL "pass" AND NOT result EQUAL 0)
  message(FATAL_ERROR "${HEADER} should compile with these include folders but does not:\n${output}")
elseif(EXPECTED STREQUAL "fail")
  if(result EQUAL 0)
    message(FATAL_ERROR "${HEADER}, of a layer above, is within reach of these include folders:\n  ${includes}")
  endif()
  # Failing for another reason than a header out of reach proves nothing.
  if(NOT output MATCHES "${HEADER}.*([Nn]o such file|not found)")
    message(FATAL_ERROR "${HEADER} fails, but not for want of the header:\n${output}")
  endif()
endif()
