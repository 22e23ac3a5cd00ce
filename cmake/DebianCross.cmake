# What every cross build for Linux with Debian's cross compilers shares. The
# toolchain file of a CPU sets CMAKE_SYSTEM_PROCESSOR and DESKTRIO_TRIPLET
# (Debian's GNU triplet of the CPU, which names its compilers and its
# multiarch folders) and includes this file.
#
# Two kinds of libraries of the target are found:
# - the C library and the C++ runtime that the cross compiler's packages put
#   under /usr/<triplet> (g++-<triplet> brings them): enough for the engine,
#   calc-keys and the engine's tests;
# - the target's own Debian packages in their multiarch folders
#   (/usr/lib/<triplet>, as qt6-base-dev:arm64 installs them), for the whole
#   program. Those never share a machine with the builder's own: the -dev
#   packages of GStreamer exist for one architecture at a time, so that build
#   runs on a root of its own (tools/cross-suite).
# Programs of the builder run as they are (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM):
# Qt's moc, uic and rcc are the builder's (QT_HOST_PATH).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${DESKTRIO_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${DESKTRIO_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${DESKTRIO_TRIPLET})
set(PKG_CONFIG_EXECUTABLE ${DESKTRIO_TRIPLET}-pkg-config CACHE FILEPATH "pkg-config of the target's packages")

set(CMAKE_FIND_ROOT_PATH /usr/${DESKTRIO_TRIPLET} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's build tools and their CMake files, of the builder's architecture.
if(NOT DEFINED QT_HOST_PATH)
  execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH
                  OUTPUT_VARIABLE builder OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(builder)
    set(QT_HOST_PATH /usr)
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${builder}/cmake)
  endif()
endif()
