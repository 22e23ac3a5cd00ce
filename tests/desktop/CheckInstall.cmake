# Installs the build into a scratch root under /usr, as the Debian package
# does, and checks the result as a desktop sees it: the menu entry starts an
# installed program, which loads the installed program module, and names an icon that the hicolor theme has in every
# size (each PNG really of its folder's size), and the AppStream data agree
# with the entry when appstreamcli is there to say so.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DAPP_ID=... [-DAPPSTREAMCLI=...] -P CheckInstall.cmake

set(root ${WORK_DIR}/root)
file(REMOVE_RECURSE ${WORK_DIR})
set(ENV{DESTDIR} ${root})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
                RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
  message(FATAL_ERROR "cmake --install failed: ${failed}")
endif()

set(share ${root}/usr/share)
set(entry ${share}/applications/${APP_ID}.desktop)
foreach(required ${entry} ${share}/metainfo/${APP_ID}.metainfo.xml)
  if(NOT EXISTS ${required})
    message(FATAL_ERROR "not installed: ${required}")
  endif()
endforeach()

# The value of KEY in the entry's [Desktop Entry] group.
function(entry_value key out)
  file(STRINGS ${entry} lines REGEX "^${key}=")
  list(LENGTH lines count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${entry}: expected one ${key}= line, found ${count}")
  endif()
  string(REGEX REPLACE "^${key}=" "" value "${lines}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

entry_value(Exec exec)
entry_value(Icon icon)
if(NOT exec STREQUAL "desktrio" OR NOT icon STREQUAL "desktrio")
  message(FATAL_ERROR "the entry starts '${exec}' with the icon '${icon}'; expected desktrio for both")
endif()
if(NOT EXISTS ${root}/usr/bin/${exec} OR IS_DIRECTORY ${root}/usr/bin/${exec})
  message(FATAL_ERROR "the entry starts ${exec}, which is not installed in /usr/bin")
endif()

# The installed entry loads the installed program: without a display to
# open, it is the program that answers, with its one line saying so.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
          --unset=XDG_SESSION_TYPE XDG_RUNTIME_DIR=${WORK_DIR} ${root}/usr/bin/${exec}
  RESULT_VARIABLE code OUTPUT_VARIABLE said ERROR_VARIABLE said TIMEOUT 30)
if(code EQUAL 0 OR NOT said MATCHES "needs a graphical display")
  message(FATAL_ERROR "the installed ${exec} did not run the installed program (${code}): ${said}")
endif()

foreach(size 16 32 48 64 128 256)
  set(png ${share}/icons/hicolor/${size}x${size}/apps/${icon}.png)
  if(NOT EXISTS ${png})
    message(FATAL_ERROR "no ${size}x${size} icon: ${png}")
  endif()
  # A PNG starts with its 8-byte signature and the IHDR chunk, whose data
  # open with the width and the height, 4 bytes each, big-endian.
  file(READ ${png} signature LIMIT 8 HEX)
  file(READ ${png} width OFFSET 16 LIMIT 4 HEX)
  file(READ ${png} height OFFSET 20 LIMIT 4 HEX)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL size OR NOT height EQUAL size)
    message(FATAL_ERROR "${png} is not a ${size}x${size} PNG (${width}x${height})")
  endif()
endforeach()
if(NOT EXISTS ${share}/icons/hicolor/scalable/apps/${icon}.svg)
  message(FATAL_ERROR "no scalable icon")
endif()

if(APPSTREAMCLI)
  execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net ${root} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "appstreamcli validate-tree failed on the installed tree")
  endif()
endif()
message(STATUS "installed tree is complete")
