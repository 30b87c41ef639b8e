# The till through a server outage: the local copy and its refresh, the
# offline journal and its sender (on both engines as the server), the
# sender killed at random moments (needs zvpos-bench, whose offline-send is
# the sender that gets killed), and the sale window selling offline.
zv_add_test(tst_offlinecopy DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_offlinecopy.cpp ${CMAKE_SOURCE_DIR}/tests/sales/SaleFixture.h)
zv_add_test(tst_offlinecrash DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_offlinecrash.cpp ${CMAKE_SOURCE_DIR}/tests/sales/SaleFixture.h)
zv_add_test(tst_offlinewindow DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_offlinewindow.cpp)
