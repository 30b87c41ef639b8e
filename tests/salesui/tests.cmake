# The sale windows and flows driven by key presses on both engines: the
# settlement dialog and F10, the receipt on both printer routes, holding and
# recalling through the picker, the category discount window.
zv_add_test(tst_salesettle DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_salesettle.cpp ${CMAKE_CURRENT_LIST_DIR}/SaleUiFixture.h)
zv_add_test(tst_salereceiptprint WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_salereceiptprint.cpp)
zv_add_test(tst_saleholdflow DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_saleholdflow.cpp ${CMAKE_CURRENT_LIST_DIR}/SaleUiFixture.h)
zv_add_test(tst_saleclasszk DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_saleclasszk.cpp ${CMAKE_CURRENT_LIST_DIR}/SaleUiFixture.h)
