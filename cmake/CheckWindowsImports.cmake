# cmake -DOBJDUMP=... -DPROGRAM=... -DFORMAT=pei-x86-64|pei-i386 -P CheckWindowsImports.cmake
# Checks a built Windows program: its machine, that it imports the diagnostic library by name
# with the API_* operations it uses, and that it needs no DLL but that library and Windows' own
# (the C and C++ runtimes are linked in).
cmake_minimum_required(VERSION 3.25)  # if(IN_LIST) in script mode
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM}: objdump failed")
endif()
if(NOT dump MATCHES "file format ${FORMAT}")
  message(FATAL_ERROR "${PROGRAM}: not ${FORMAT}")
endif()

set(system_dlls ADVAPI32.dll KERNEL32.dll msvcrt.dll SETUPAPI.dll SHELL32.dll USER32.dll GDI32.dll COMCTL32.dll
                CFGMGR32.dll ole32.dll ODBC32.dll api-ms-win-crt-runtime-l1-1-0.dll)
string(TOLOWER "${system_dlls}" system_dlls)
string(REGEX MATCHALL "DLL Name: [^\n]+" names "${dump}")
set(found_library FALSE)
foreach(entry IN LISTS names)
  string(REPLACE "DLL Name: " "" dll "${entry}")
  string(STRIP "${dll}" dll)
  if(dll STREQUAL "KvlDirectDiagLib64.dll")
    set(found_library TRUE)
    continue()
  endif()
  string(TOLOWER "${dll}" lower)
  if(NOT lower IN_LIST system_dlls)
    message(FATAL_ERROR "${PROGRAM}: imports ${dll}, which a station does not have")
  endif()
endforeach()
if(REQUIRE_LIBRARY AND NOT found_library)
  message(FATAL_ERROR "${PROGRAM}: does not import KvlDirectDiagLib64.dll")
endif()
if(REQUIRE_LIBRARY)
  # The imports of the library follow its "DLL Name" line up to the next blank line.
  string(REGEX MATCH "DLL Name: KvlDirectDiagLib64.dll[^\n]*\n([^\n]+\n)+" block "${dump}")
  foreach(operation IN ITEMS API_GetIODeviceObject API_Open API_Close API_DirectReadRegister
                             API_DirectWriteRegister API_Usb_EnterPGMode API_Usb_LeavePGMode)
    if(NOT block MATCHES "[ \t]${operation}\n")
      message(FATAL_ERROR "${PROGRAM}: does not import ${operation} from the library")
    endif()
  endforeach()
endif()
message(STATUS "${PROGRAM}: ${FORMAT}, imports checked")
