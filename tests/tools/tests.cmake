zv_add_test(tst_dbtool DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dbtool.cpp)
add_dependencies(tst_dbtool zvpos-dbtool)
