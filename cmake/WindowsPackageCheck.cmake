# Makes the release ZIP of a windows-x64 build and checks that it holds exactly the installed
# tree: cmake -DBUILD=<build dir> -DWORK=<scratch> -P WindowsPackageCheck.cmake
foreach(var BUILD WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "WindowsPackageCheck: -D${var}= is missing")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${CMAKE_CPACK_COMMAND}" --config "${BUILD}/CPackConfig.cmake" -B "${WORK}"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "cpack failed (${code}):\n${out}\n${err}")
endif()
file(GLOB zips "${WORK}/*.zip")
list(LENGTH zips count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one ZIP in ${WORK}, found: ${zips}")
endif()
execute_process(COMMAND unzip -Z1 "${zips}" RESULT_VARIABLE code OUTPUT_VARIABLE listing
                ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "unzip -Z1 ${zips} failed (${code}): ${err}")
endif()
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" entries "${listing}")
list(FILTER entries EXCLUDE REGEX "/$")  # folders
list(SORT entries)
set(expected KvPGtoolUI.cfg README.txt emulator/x64/KvlDirectDiagLib64.dll emulator/x64/kvsim.exe
             x64/devcon64.exe x64/patch64.exe x86/devcon32.exe x86/patch32.exe)
if(NOT entries STREQUAL expected)
  message(FATAL_ERROR "${zips} holds\n  ${entries}\nexpected\n  ${expected}")
endif()
# The settings file is the launcher's (GUI_MODE=1).
execute_process(COMMAND unzip -p "${zips}" KvPGtoolUI.cfg OUTPUT_VARIABLE cfg)
if(NOT cfg MATCHES "^GUI_MODE=1\r?\n")
  message(FATAL_ERROR "KvPGtoolUI.cfg in the package reads:\n${cfg}")
endif()
message(STATUS "ok: ${zips}")
