# Stock movements: the arithmetic of stock-in, supplier returns, counts and
# write-offs, and tills selling while stock is taken in, on both engines.
zv_add_test(tst_stockmovements DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_stockmovements.cpp)
zv_add_test(tst_stockwindows DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_stockwindows.cpp)
