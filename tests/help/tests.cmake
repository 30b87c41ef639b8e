# Help pages: F1 and the help command, the pages and their links, and the
# screenshots of the windows (ZV_HELP_SHOTS=<dir> writes them).
zv_add_test(tst_helpshots_core WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_helpshots_core.cpp
  ${CMAKE_SOURCE_DIR}/tools/dbtool/DemoShop.cpp)
target_include_directories(tst_helpshots_core PRIVATE ${CMAKE_SOURCE_DIR}/tools/dbtool)
target_link_libraries(tst_helpshots_core PRIVATE zv_tools_common)
zv_add_test(tst_helppages SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_helppages.cpp)
target_compile_definitions(tst_helppages PRIVATE ZV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
zv_add_test(tst_helpkey DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_helpkey.cpp)
