# Cross build for s390x (IBM Z, big-endian) with Debian's cross compilers (g++-s390x-linux-gnu).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(DESKTRIO_TRIPLET s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
