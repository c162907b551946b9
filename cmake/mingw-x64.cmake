# Cross build of the Windows edition (x64) with Debian's mingw-w64, POSIX thread model.
set(KV_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# Test programs run under Wine (64-bit only here), for gtest_discover_tests and ctest alike.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
