# Goods archive rules, categories and labels, on both engines.
zv_add_test(tst_goodsarchive DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_goodsarchive.cpp)
zv_add_test(tst_goodswindows DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_goodswindows.cpp)
zv_add_test(tst_labels SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_labels.cpp)
zv_add_test(tst_labelwindows DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_labelwindows.cpp)
zv_add_test(tst_goodslist DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_goodslist.cpp)
