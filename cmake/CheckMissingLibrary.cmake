# cmake -DRUNNER=<wine64> -DPROGRAM=<patch64.exe> -DWORK=<folder> -P CheckMissingLibrary.cmake
# Runs the program from a folder without KvlDirectDiagLib64.dll: the loader must refuse to
# start it (no fallback, nothing done, a non-zero exit).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${PROGRAM} DESTINATION ${WORK})
get_filename_component(name ${PROGRAM} NAME)
execute_process(COMMAND ${RUNNER} ${WORK}/${name} WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0)
  message(FATAL_ERROR "${name} started without its diagnostic library and ended 0:\n${out}${err}")
endif()
if(EXISTS ${WORK}/patch.log OR EXISTS ${WORK}/sim)
  message(FATAL_ERROR "${name} ran without its diagnostic library")
endif()
message(STATUS "${name} without the library: refused by the loader (${status})")
