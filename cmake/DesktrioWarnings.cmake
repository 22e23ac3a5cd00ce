# Warnings every project target is built with.
add_library(desktrio_warnings INTERFACE)
target_compile_options(desktrio_warnings INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion>
  # Qt 6.8's QTRY_* macros narrow their polling step to int inside their own
  # expansion, which -Wconversion reports at every use; a test target that
  # waits with them on that Qt sets DESKTRIO_QTRY_NARROWS and is built without
  # that one warning (on Qt 6.4 every test keeps it).
  $<$<AND:$<CXX_COMPILER_ID:GNU,Clang>,$<BOOL:$<TARGET_PROPERTY:DESKTRIO_QTRY_NARROWS>>>:-Wno-conversion>)

# Fails the configure step when TARGET, or anything it links, is a Qt library.
function(desktrio_forbid_qt target)
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(current MATCHES "^Qt[0-9]*::")
      message(FATAL_ERROR "${target} must not depend on Qt, but it links ${current}")
    endif()
    if(TARGET ${current})
      get_target_property(type ${current} TYPE)
      set(deps "")
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(deps ${current} LINK_LIBRARIES)
      endif()
      get_target_property(interface_deps ${current} INTERFACE_LINK_LIBRARIES)
      foreach(dep IN LISTS deps interface_deps)
        if(dep AND NOT dep MATCHES "-NOTFOUND$")
          string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
          list(APPEND pending ${dep})
        endif()
      endforeach()
    endif()
  endwhile()
endfunction()
