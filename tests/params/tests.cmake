zv_add_test(tst_paramwindow DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_paramwindow.cpp)
