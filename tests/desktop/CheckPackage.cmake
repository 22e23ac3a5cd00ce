# Builds the Debian package of the build with CPack into a scratch folder and
# checks what apt would see: the files it installs, and that its Depends come
# from the program's libraries (dpkg-shlibdeps) as well as naming the media
# plugins and faces loaded at run time, and that it recommends the Wayland
# platform and suggests the other plugin sets.
#
# The packages of the libraries are the ones that hold them on this machine
# (their names differ between Debian releases: libqt6core6 on Debian 12,
# libqt6core6t64 on Debian 13), asked of dpkg by the library's file name in
# the multiarch folder of the CPU the build is for (MULTIARCH, whose Debian
# architecture ARCHITECTURE the package must be of: a cross build's is not
# this machine's).
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DAPP_ID=... -DCPACK=... -DDPKG_DEB=... -DDPKG_QUERY=...
#         -DMULTIARCH=... -DARCHITECTURE=... -DPROGRAM_DIR=... -P CheckPackage.cmake
#
# PROGRAM_DIR is where the program module is installed, below the prefix.

file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}
                RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
file(GLOB packages ${WORK_DIR}/desktrio_*.deb)
list(LENGTH packages count)
if(failed OR NOT count EQUAL 1)
  message(FATAL_ERROR "cpack -G DEB failed (${failed}), made ${count} package(s):\n${log}")
endif()

function(field name out)
  execute_process(COMMAND ${DPKG_DEB} --field ${packages} ${name} OUTPUT_VARIABLE value
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Whether the relation field lists PACKAGE, with or without a version.
function(expect_relation field_name value package)
  if(NOT ", ${value}," MATCHES ", ${package}( \\([^)]*\\))?,")
    message(FATAL_ERROR "${field_name} lacks ${package}: ${value}")
  endif()
endfunction()

field(Package name)
field(Architecture architecture)
field(Depends depends)
field(Recommends recommends)
if(NOT name STREQUAL "desktrio")
  message(FATAL_ERROR "package name is '${name}'")
endif()
if(NOT architecture STREQUAL ARCHITECTURE)
  message(FATAL_ERROR "the package is for ${architecture}, the program for ${ARCHITECTURE}")
endif()
# The package that holds the library LIBRARY (a file name such as
# libQt6Core.so.6) of the program's architecture.
function(library_package library out)
  execute_process(COMMAND ${DPKG_QUERY} --search "*/${MULTIARCH}/${library}" OUTPUT_VARIABLE owners
                  RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
  # One "package[:arch][, package...]: path" line for each file.
  if(failed OR NOT owners MATCHES "^([^:, \n]+)")
    message(FATAL_ERROR "no package holds */${MULTIARCH}/${library}: ${owners}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
foreach(library libQt6Widgets.so.6 libQt6Gui.so.6 libQt6Core.so.6 libc.so.6)
  library_package(${library} package)
  expect_relation(Depends "${depends}" ${package})
endforeach()
foreach(package gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
                fonts-dejavu-core fonts-droid-fallback fonts-liberation)
  expect_relation(Depends "${depends}" ${package})
endforeach()
expect_relation(Recommends "${recommends}" qt6-wayland)
field(Suggests suggests)
foreach(package gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly)
  expect_relation(Suggests "${suggests}" ${package})
endforeach()

execute_process(COMMAND ${DPKG_DEB} --contents ${packages} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "\\./usr/[^\n]*[^/\n]\n" files "${listing}")
list(TRANSFORM files STRIP)
set(expected
  ./usr/bin/desktrio
  ./usr/${PROGRAM_DIR}/desktrio-program.so
  ./usr/share/applications/${APP_ID}.desktop
  ./usr/share/metainfo/${APP_ID}.metainfo.xml
  ./usr/share/icons/hicolor/scalable/apps/desktrio.svg)
foreach(size 16 32 48 64 128 256)
  list(APPEND expected ./usr/share/icons/hicolor/${size}x${size}/apps/desktrio.png)
endforeach()
list(SORT expected)
list(SORT files)
if(NOT files STREQUAL expected)
  message(FATAL_ERROR "the package holds\n  ${files}\nexpected\n  ${expected}")
endif()
message(STATUS "${packages}\nDepends: ${depends}\nRecommends: ${recommends}")
