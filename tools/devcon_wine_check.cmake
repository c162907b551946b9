# devcon64.exe and kvsim.exe as programs under Wine, as the console tool starts them:
#   cmake -DWINE=... -DDEVCON=devcon64.exe -DKVSIM=kvsim.exe -DWORK=<scratch> -DPREFIX=<prefix>
#         -P devcon_wine_check.cmake
# Wine has no device with an adapter's instance ID, so without a station the tool must report
# "not found"; with one it restarts the emulated adapter (its restart counter moves).
foreach(var WINE DEVCON KVSIM WORK PREFIX)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "devcon_wine_check: -D${var}= is missing")
  endif()
endforeach()
if(NOT DEFINED ENV{WINEPREFIX})
  set(ENV{WINEPREFIX} "${PREFIX}")
endif()
set(ENV{WINEDEBUG} "-all")
unset(ENV{KVL_SIM})

set(id "USB\\VID_3A7E&PID_3330\\02CB5E000001")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/empty" "${WORK}/local")

set(failures 0)
# run(NAME DIR CODE_PATTERN OUT_PATTERN ERR_PATTERN PROGRAM ARGS...)
function(run name dir code out_pattern err_pattern)
  execute_process(COMMAND "${WINE}" ${ARGN} WORKING_DIRECTORY "${dir}" RESULT_VARIABLE got
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(ok TRUE)
  if(NOT got MATCHES "^(${code})$")
    set(ok FALSE)
  endif()
  if(NOT out MATCHES "${out_pattern}" OR NOT err MATCHES "${err_pattern}")
    set(ok FALSE)
  endif()
  if(ok)
    message(STATUS "ok: ${name}")
  else()
    message(SEND_ERROR "${name}: exit ${got} (expected ${code})\n--- stdout (expected /${out_pattern}/)\n${out}\n--- stderr (expected /${err_pattern}/)\n${err}")
  endif()
endfunction()

function(expect_restarts station count)
  set(file "${station}/adapters/0/restart.count")
  if(NOT EXISTS "${file}")
    message(SEND_ERROR "${file} is missing")
    return()
  endif()
  file(READ "${file}" hex HEX)
  math(EXPR want "${count}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${hex}" 0 2 low)
  string(SUBSTRING "${hex}" 2 14 high)
  if(NOT high STREQUAL "00000000000000" OR NOT "0x${low}" EQUAL "${want}")
    message(SEND_ERROR "${file}: ${hex}, expected ${count} restart(s)")
  else()
    message(STATUS "ok: ${count} restart(s) in ${station}")
  endif()
endfunction()

run("kvsim init" "${WORK}" 0 "" "" "${KVSIM}" init "${WORK}/st" --adapter chip=KVL3330vA)
run("kvsim init ./sim" "${WORK}/local" 0 "" "" "${KVSIM}" init sim --adapter chip=KVL3330vA)
run("kvsim show" "${WORK}" 0 "Instance ID: USB.VID_3A7E&PID_3330.02CB5E000001" ""
    "${KVSIM}" show "${WORK}/st")

# No station: the real device, which Wine does not have.
run("no station" "${WORK}/empty" 2 "^No matching devices found\\.\r?\n$" ""
    "${DEVCON}" restart "@${id}")
# A device Wine has: found, in its own spelling, and restarted or (Wine's class installer
# refuses) reported as failed with the reason, never as missing.
run("Wine's monitor" "${WORK}/empty" "0|2"
    "^DISPLAY.DEFAULT_MONITOR.0000&0000 +: (Restarted|Restart failed)\r?\n" ""
    "${DEVCON}" restart "@display\\default_monitor\\0000&0000")
run("usage" "${WORK}/empty" 3 "^$" "Usage: devcon64 restart" "${DEVCON}" restart)

# The station in $KVL_SIM, its ID in another letter case and with the quotes passed through.
set(ENV{KVL_SIM} "${WORK}/st")
run("restart in $KVL_SIM" "${WORK}/empty" 0
    "^USB.VID_3A7E&PID_3330.02CB5E000001 +: Restarted\r?\n1 device\\(s\\) restarted\\.\r?\n$" ""
    "${DEVCON}" restart "\"@usb\\vid_3a7e&pid_3330\\02cb5e000001\"")
run("unknown ID in $KVL_SIM" "${WORK}/empty" 2 "^No matching devices found" ""
    "${DEVCON}" restart "@USB\\VID_3A7E&PID_3330\\02CB5E000009")
expect_restarts("${WORK}/st" 1)

# ./sim of the current directory.
unset(ENV{KVL_SIM})
run("restart in ./sim" "${WORK}/local" 0 "Restarted" "" "${DEVCON}" restart "@${id}")
expect_restarts("${WORK}/local/sim" 1)
expect_restarts("${WORK}/st" 1)
