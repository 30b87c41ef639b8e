# Paging, the list window base, the report engine and the operation log windows.
zv_add_test(tst_pageshow DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pageshow.cpp)
zv_add_test(tst_report SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_report.cpp ${CMAKE_CURRENT_LIST_DIR}/PdfText.h)
zv_add_test(tst_loglist DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_loglist.cpp)
zv_add_test(tst_listwindow DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_listwindow.cpp)
