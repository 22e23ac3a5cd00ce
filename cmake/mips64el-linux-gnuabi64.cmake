# Cross build for mips64el (64-bit MIPS, little-endian) with Debian's cross compilers (g++-mips64el-linux-gnuabi64).
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(DESKTRIO_TRIPLET mips64el-linux-gnuabi64)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
