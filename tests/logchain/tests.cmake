# The operation log's seal: chains per workstation, verify, the dbtool
# command and the sale posting's log line, on both engines.
zv_add_test(tst_logchain DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_logchain.cpp ${CMAKE_SOURCE_DIR}/tests/sales/SaleFixture.h)
target_include_directories(tst_logchain PRIVATE ${CMAKE_SOURCE_DIR}/tests/sales)
