# Preprocesses a source that includes HEADER with the include directories INCLUDES (joined
# by |) of the target TARGET and checks the result against EXPECT: "allowed" (it compiles)
# or "refused" (the compiler cannot find HEADER; any other failure is a failure of the
# check).
string(REPLACE "|" ";" includes "${INCLUDES}")
set(flags)
foreach(directory ${includes})
  list(APPEND flags "-I${directory}")
endforeach()
string(MAKE_C_IDENTIFIER "${TARGET}_${HEADER}" name)
# The probes stand apart from the tests' working directories, which a later check watches.
file(MAKE_DIRECTORY "${WORK}")
set(probe "${WORK}/probe_${name}.cpp")  # one per case: the cases run side by side
file(WRITE "${probe}" "#include \"${HEADER}\"\n")
execute_process(COMMAND ${COMPILER} -std=c++17 -E ${flags} "${probe}" -o /dev/null
                RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
# gcc's and clang's words for a header that is not there.
string(REGEX MATCH "${HEADER}: No such file or directory|'${HEADER}' file not found"
       missing "${errors}")
if(EXPECT STREQUAL "allowed")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${HEADER} should be found with ${includes}:\n${errors}")
  endif()
elseif(EXPECT STREQUAL "refused")
  if(status EQUAL 0)
    message(FATAL_ERROR "${HEADER} was found with ${includes}: the layer lets it in")
  endif()
  if(NOT missing)
    message(FATAL_ERROR "${HEADER} failed for another reason than not being found:\n${errors}")
  endif()
else()
  message(FATAL_ERROR "EXPECT must be allowed or refused, not '${EXPECT}'")
endif()
