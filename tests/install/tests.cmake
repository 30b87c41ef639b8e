# `cmake --install` into a fresh prefix gives both programs, the help pages,
# the shipped files, the icon and the desktop entries, and the installed
# programs start.
add_test(NAME install_layout
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DPREFIX=${CMAKE_BINARY_DIR}/install-check
          -P ${CMAKE_CURRENT_LIST_DIR}/check-install.cmake)
set_tests_properties(install_layout PROPERTIES TIMEOUT 120)
