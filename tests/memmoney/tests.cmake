# Member money and card life: the rules on both engines, and the windows driven by keys.
zv_add_test(tst_membermoney DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_membermoney.cpp)
zv_add_test(tst_membermoneywindows DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_membermoneywindows.cpp)
