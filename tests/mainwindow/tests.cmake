# The main window, its command table, the lock screen and the exit dialog.
zv_add_test(tst_commandtable DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_commandtable.cpp)
zv_add_test(tst_mainwindow DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainwindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainFixture.h)
zv_add_test(tst_lockexit DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_lockexit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainFixture.h)
zv_add_test(tst_unexpectederrors DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_unexpectederrors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainFixture.h)
