# Cross build for ppc64el (64-bit POWER, little-endian) with Debian's cross compilers (g++-powerpc64le-linux-gnu).
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(DESKTRIO_TRIPLET powerpc64le-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
