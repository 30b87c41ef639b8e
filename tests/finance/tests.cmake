# Fund figures on both engines, checked against a fixture day worked out by hand.
zv_add_test(tst_fundfigures DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_fundfigures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../export/ExportReadback.cpp)
if(TARGET tst_fundfigures)
  target_compile_definitions(tst_fundfigures PRIVATE ZV_EXPORT_READBACK="${CMAKE_CURRENT_LIST_DIR}/../export/readback.py")
  target_include_directories(tst_fundfigures PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
endif()
# The handover window from the main window, driven by keys.
zv_add_test(tst_handover DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_handover.cpp)
# Daily income and expense: its kinds, its entry dialog and its list, on both engines.
zv_add_test(tst_dailyexpense DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dailyexpense.cpp)
# Stored period statistics, rankings and their sheet, on both engines.
zv_add_test(tst_statistics DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_statistics.cpp)
# The statistics window and the rankings from the main window, driven by keys.
zv_add_test(tst_statistics_ui DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_statistics_ui.cpp)
