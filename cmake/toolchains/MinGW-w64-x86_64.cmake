# 64-bit Windows programs: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/MinGW-w64-x86_64.cmake
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VANTREL_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MinGW-w64.cmake)
