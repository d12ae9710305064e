# Script of the install.consumer test (cmake -P): installs the build in KOVA_BUILD_DIR into a
# fresh prefix under KOVA_WORK_DIR, configures and builds the consumer project
# KOVA_CONSUMER_SOURCE against that prefix alone, runs it and checks what it prints.

set(prefix ${KOVA_WORK_DIR}/prefix)
set(consumerBuild ${KOVA_WORK_DIR}/consumer)
file(REMOVE_RECURSE ${KOVA_WORK_DIR})

function(kova_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}")
  endif()
  set(stepOutput "${out}" PARENT_SCOPE)
endfunction()

kova_step("install" ${CMAKE_COMMAND} --install ${KOVA_BUILD_DIR} --prefix ${prefix})
# The package is found through CMAKE_PREFIX_PATH only: nothing of the build tree is visible.
kova_step("configuring the consumer" ${CMAKE_COMMAND} -S ${KOVA_CONSUMER_SOURCE}
  -B ${consumerBuild} -G ${KOVA_GENERATOR} -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_CXX_COMPILER=${KOVA_CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix})
kova_step("building the consumer" ${CMAKE_COMMAND} --build ${consumerBuild})
kova_step("running the consumer" ${consumerBuild}/consumer)
set(expected "tosa operations: 2\nvalid\n")
if(NOT stepOutput STREQUAL expected)
  message(FATAL_ERROR "the consumer printed:\n${stepOutput}\nexpected:\n${expected}")
endif()

# The installed driver finds its libraries through its run path.
kova_step("running the installed kova-opt" ${prefix}/bin/kova-opt --help)
