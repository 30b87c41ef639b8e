# Daily income and expense: its kinds, its entry dialog and its list, on both engines.
zv_add_test(tst_dailyexpense DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dailyexpense.cpp)
