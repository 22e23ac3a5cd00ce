# Cross build for arm64 (aarch64, 64-bit ARM) with Debian's cross compilers (g++-aarch64-linux-gnu).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(DESKTRIO_TRIPLET aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
