# Member archive rules and the member windows, on both engines.
zv_add_test(tst_memberarchive DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_memberarchive.cpp)
zv_add_test(tst_memberwindows DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_memberwindows.cpp)
zv_add_test(tst_memberlevels DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_memberlevels.cpp)
