# 32-bit Windows programs, which run on every Windows:
# cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/MinGW-w64-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VANTREL_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MinGW-w64.cmake)
