# Fund figures on both engines, checked against a fixture day worked out by hand.
zv_add_test(tst_fundfigures DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_fundfigures.cpp)
