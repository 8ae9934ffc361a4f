# Run by ctest (cmake -P): builds the two probes of CMakeLists.txt in the build folder BUILD_DIR.
# The one that links the library of HEADER must build; the other must fail on that very include,
# not on anything else.
function(build_probe target result output)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${CMAKE_COMMAND} --build ${BUILD_DIR}
            --target ${target}
    RESULT_VARIABLE code
    OUTPUT_VARIABLE text
    ERROR_VARIABLE text)
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

build_probe(layering_probe_linked linked linked_output)
if(NOT linked EQUAL 0)
  message(FATAL_ERROR "The probe that links the library of ${HEADER} does not build:\n"
                      "${linked_output}")
endif()

build_probe(layering_probe_unlinked unlinked unlinked_output)
if(unlinked EQUAL 0)
  message(FATAL_ERROR "${HEADER} was found by a target that does not link its library")
endif()
if(NOT unlinked_output MATCHES "${HEADER}: No such file or directory")
  message(FATAL_ERROR "The probe without the library of ${HEADER} failed, but not on that "
                      "include:\n${unlinked_output}")
endif()
