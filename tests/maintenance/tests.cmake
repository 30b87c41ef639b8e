# Backup, restore, data initialisation and purge; their windows and the exit backup.
zv_add_test(tst_backuprestore DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_backuprestore.cpp)
add_dependencies(tst_backuprestore zvpos-dbtool)
zv_add_test(tst_datamaintenance DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_datamaintenance.cpp)
zv_add_test(tst_maintenancewindows DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_maintenancewindows.cpp
  ${CMAKE_SOURCE_DIR}/tests/mainwindow/MainFixture.h)
zv_add_test(tst_dailycheck DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dailycheck.cpp)
