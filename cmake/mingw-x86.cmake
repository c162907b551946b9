# Cross build of the Windows edition (x86) with Debian's mingw-w64, POSIX thread model.
set(KV_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
