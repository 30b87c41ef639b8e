# The sale window driven by key presses on both engines, and the customer
# display's queue over a pseudo-terminal.
zv_add_test(tst_salewindow DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_salewindow.cpp)
zv_add_test(tst_customerdisplayqueue SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_customerdisplayqueue.cpp)
