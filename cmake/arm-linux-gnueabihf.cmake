# Cross build for armhf (32-bit ARMv7 with hardware floating point) with Debian's cross compilers (g++-arm-linux-gnueabihf).
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(DESKTRIO_TRIPLET arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
