# Cross build of the Windows edition (x64) with Debian's mingw-w64, POSIX thread model.
set(KV_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
