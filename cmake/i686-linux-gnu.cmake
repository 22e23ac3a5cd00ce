# Cross build for i386 (32-bit x86, whose long double is the x87's own format) with Debian's cross compilers (g++-i686-linux-gnu).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(DESKTRIO_TRIPLET i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
