# The sales query windows: sale and return lines, sale and return receipts.
zv_add_test(tst_salesquery DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_salesquery.cpp)
