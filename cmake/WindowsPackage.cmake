# Release package of the Windows edition: a ZIP laid out as the installed tree.
#
#   Tarnwick.exe            the GUI launcher, from the windows-x86 build (a 32-bit program)
#   KvPGtoolUI.cfg          the ..\KvPGtoolUI.cfg patch reads (GUI_MODE=1: run by the launcher)
#   README.txt
#   x64\patch64.exe  x64\devcon64.exe    from this (windows-x64) build
#   x86\patch32.exe  x86\devcon32.exe    from the windows-x86 build in KV_WIN32_BUILD_DIR
#
#   emulator\x64\KvlDirectDiagLib64.dll  emulator\x64\kvsim.exe   the rehearsal kit
#
# The diagnostic library is not shipped where the tool would load it: on a production station
# the vendor's KvlDirectDiagLib64.dll goes into x64\ (and its 32-bit library into x86\). Our
# emulator, built under the same name, sits apart in emulator\x64\, never in a folder the
# loader searches for patch64.exe, so that it can only be used on purpose: copied beside a copy
# of the tool in a rehearsal folder (README.txt says how). It says on every run that it is the
# emulation.
#
# Assembling it (the x86 build first, then the x64 build packs both):
#   cmake --preset windows-x86 && ninja -C build-win32 patch64 devcon32 Tarnwick
#     (the x86 build names the console tool bin/patch32.exe)
#   cmake --preset windows-x64 -DKV_WIN32_BUILD_DIR=$PWD/build-win32
#   ninja -C build-win64 patch64 devcon64 && (cd build-win64 && cpack)
# With KV_WIN32_BUILD_DIR set, `ctest -R WindowsPackage` makes the ZIP and checks its entries.
#
# Included from the top-level CMakeLists.txt before the subsystem folders exist, so the rules
# are added once the whole tree has been read.
set(KV_WIN32_BUILD_DIR "" CACHE PATH
    "The windows-x86 build whose bin/ supplies the x86 folder of the release package")

function(kv_windows_package)
  # The x86 build only supplies files to the x64 build's package.
  if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
    return()
  endif()
  install(TARGETS patch64 devcon64 RUNTIME DESTINATION x64 COMPONENT release)
  # The emulator's import library is for nobody: another component, left out of the ZIP.
  install(TARGETS kvldiag kvsim RUNTIME DESTINATION emulator/x64 COMPONENT release
          ARCHIVE DESTINATION emulator/lib COMPONENT development)

  set(x86_programs ${KV_WIN32_BUILD_DIR}/bin/patch32.exe ${KV_WIN32_BUILD_DIR}/bin/devcon32.exe)
  set(launcher ${KV_WIN32_BUILD_DIR}/bin/Tarnwick.exe)
  # Checked when the package is made, after the x86 build had its chance to run.
  install(CODE "
    if(\"${KV_WIN32_BUILD_DIR}\" STREQUAL \"\")
      message(FATAL_ERROR \"Release package: set KV_WIN32_BUILD_DIR to the windows-x86 build \"
                          \"(cmake -DKV_WIN32_BUILD_DIR=.../build-win32); its bin/ gives x86/.\")
    endif()
    foreach(program ${x86_programs} ${launcher})
      if(NOT EXISTS \"\${program}\")
        message(FATAL_ERROR \"Release package: \${program} is missing; build the windows-x86 \"
                            \"preset first (ninja -C ${KV_WIN32_BUILD_DIR} patch64 devcon32 Tarnwick).\")
      endif()
    endforeach()
  " COMPONENT release)
  install(PROGRAMS ${x86_programs} DESTINATION x86 COMPONENT release)
  install(PROGRAMS ${launcher} DESTINATION . COMPONENT release)

  install(FILES ${CMAKE_SOURCE_DIR}/launcher/KvPGtoolUI.cfg DESTINATION . COMPONENT release)
  # Windows readers expect CR LF.
  configure_file(${CMAKE_SOURCE_DIR}/cmake/WindowsPackageReadme.txt
                 ${CMAKE_BINARY_DIR}/package/README.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/package/README.txt DESTINATION . COMPONENT release)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME korvane-pg)
  set(CPACK_PACKAGE_VENDOR Korvane)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_FILE_NAME korvane-pg-${PROJECT_VERSION}-windows)
  # The entries are the tree itself (x64/patch64.exe, ...), unpacked into the station's folder.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  # Only the release component: nothing else the tree may install (test libraries) ships.
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL release)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  include(CPack)

  if(KV_WIN32_BUILD_DIR)
    add_test(NAME WindowsPackage.ZipHoldsTheInstalledTree
             COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR}
                     -DWORK=${CMAKE_BINARY_DIR}/package/check
                     -P ${CMAKE_SOURCE_DIR}/cmake/WindowsPackageCheck.cmake)
  endif()
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kv_windows_package)
