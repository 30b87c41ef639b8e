zv_add_test(tst_querycondition DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_querycondition.cpp)
