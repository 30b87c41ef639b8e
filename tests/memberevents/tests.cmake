# Member events and the alert window: the rules on both engines, and the windows driven by keys.
zv_add_test(tst_memberevents DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_memberevents.cpp)
zv_add_test(tst_membereventswindows DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_membereventswindows.cpp)
