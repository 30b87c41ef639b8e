# The sale core: pricing, the receipt model, settlement checks (no database),
# and the look-ups, posting and held receipts on both engines.
zv_add_test(tst_salepricing SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_salepricing.cpp)
zv_add_test(tst_salesettlement SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_salesettlement.cpp)
zv_add_test(tst_salelookup DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_salelookup.cpp ${CMAKE_CURRENT_LIST_DIR}/SaleFixture.h)
zv_add_test(tst_saleposting DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_saleposting.cpp ${CMAKE_CURRENT_LIST_DIR}/SaleFixture.h)
zv_add_test(tst_saleholds DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_saleholds.cpp ${CMAKE_CURRENT_LIST_DIR}/SaleFixture.h)
zv_add_test(tst_salereceiptlayout SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_salereceiptlayout.cpp)
# Needs zvpos-bench (its "post --loop" is the till that gets killed).
zv_add_test(tst_salecrash DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_salecrash.cpp ${CMAKE_CURRENT_LIST_DIR}/SaleFixture.h)
# The SQLite write-ahead log's checkpoints, off the posting's commit.
zv_add_test(tst_salewal DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_salewal.cpp ${CMAKE_CURRENT_LIST_DIR}/SaleFixture.h)
