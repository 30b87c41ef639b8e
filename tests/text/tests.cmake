# Text helpers, pinyin initials and field-type words: no database.
zv_add_test(tst_texthelpers SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_texthelpers.cpp)
zv_add_test(tst_textpassword SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_textpassword.cpp)
zv_add_test(tst_textpinyin SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_textpinyin.cpp)
target_compile_definitions(tst_textpinyin PRIVATE ZV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
zv_add_test(tst_textfieldtypes SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_textfieldtypes.cpp)
