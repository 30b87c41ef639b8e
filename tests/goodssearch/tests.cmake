# The goods look-up and its search index, on both engines.
zv_add_test(tst_goodssearch DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_goodssearch.cpp)
