zv_add_test(tst_devices SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_devices.cpp)
zv_add_test(tst_receipt SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_receipt.cpp)
