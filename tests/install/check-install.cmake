# Installs the build into PREFIX (emptied first) and checks what is there.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}\n${err}")
endif()

set(expected
  bin/zvpos
  bin/zvpos-dbtool
  share/zvpos/Help/index.html
  share/zvpos/Param/param.ini
  share/zvpos/Param/definebackground.jpg
  share/icons/hicolor/48x48/apps/zvpos.png
  share/icons/hicolor/256x256/apps/zvpos.png
  share/applications/zvpos.desktop
  share/applications/zvpos-dbtool.desktop)
foreach(f ${expected})
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "missing after install: ${f}")
  endif()
endforeach()
# The desktop entry starts the installed program by name, with the icon.
file(READ "${PREFIX}/share/applications/zvpos.desktop" entry)
foreach(line "Exec=zvpos" "Icon=zvpos" "Type=Application")
  string(FIND "${entry}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "zvpos.desktop lacks ${line}")
  endif()
endforeach()
find_program(VALIDATE desktop-file-validate)
if(VALIDATE)
  execute_process(COMMAND "${VALIDATE}" "${PREFIX}/share/applications/zvpos.desktop"
                          "${PREFIX}/share/applications/zvpos-dbtool.desktop"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "desktop entries not valid:\n${out}${err}")
  endif()
endif()

# The installed configuration tool runs from the prefix.
execute_process(COMMAND "${PREFIX}/bin/zvpos-dbtool" --help
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "installed zvpos-dbtool --help failed (${rc}):\n${out}${err}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
