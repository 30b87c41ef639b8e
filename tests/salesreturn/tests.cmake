# Sales returns: the refund checks and the return receipt's print lines (no
# database), the return look-ups, held returns and the return posting on
# both engines, and the return window driven by key presses.
zv_add_test(tst_returnsettlement SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_returnsettlement.cpp)
zv_add_test(tst_returnentry DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_returnentry.cpp)
zv_add_test(tst_returnposting DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_returnposting.cpp)
zv_add_test(tst_salebackwindow DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_salebackwindow.cpp)
