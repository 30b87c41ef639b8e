# The back-office windows opened on a demo shop; ZV_HELP_SHOTS=<dir> saves
# each one as <dir>/<class>.png for the help pages.
zv_add_test(tst_helpshots_backoffice DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_helpshots_backoffice.cpp
  ${CMAKE_SOURCE_DIR}/tools/dbtool/DemoShop.cpp)
target_link_libraries(tst_helpshots_backoffice PRIVATE zv_tools_common)
target_include_directories(tst_helpshots_backoffice PRIVATE ${CMAKE_SOURCE_DIR}/tools/dbtool ${CMAKE_CURRENT_LIST_DIR}/..)
