zv_add_test(tst_sheetreader SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sheetreader.cpp)
if(TARGET tst_sheetreader)
  target_compile_definitions(tst_sheetreader PRIVATE ZV_EXPORT_FIXTURES="${CMAKE_SOURCE_DIR}/tests/export/fixtures")
endif()
