zv_add_test(tst_zelvorin DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_zelvorin.cpp)
zv_add_test(tst_zelvorin_ini SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_zelvorin_ini.cpp)
zv_add_test(tst_inifile SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_inifile.cpp)
