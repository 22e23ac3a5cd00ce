# Builds the Debian package of the build with CPack into a scratch folder and
# checks what apt would see: the files it installs, and that its Depends come
# from the program's libraries (dpkg-shlibdeps) as well as naming the media
# plugins and faces loaded at run time, and that it recommends the Wayland
# platform and suggests the other plugin sets.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DAPP_ID=... -DCPACK=... -DDPKG_DEB=... -P CheckPackage.cmake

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
field(Depends depends)
field(Recommends recommends)
if(NOT name STREQUAL "desktrio")
  message(FATAL_ERROR "package name is '${name}'")
endif()
foreach(package libqt6widgets6 libqt6gui6 libqt6core6 libc6 gstreamer1.0-plugins-base gstreamer1.0-plugins-good
                gstreamer1.0-libav fonts-dejavu-core fonts-droid-fallback fonts-liberation)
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
