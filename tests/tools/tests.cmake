zv_add_test(tst_dbtool DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dbtool.cpp)
add_dependencies(tst_dbtool zvpos-dbtool)
# The build's layer check: sound includes pass, an upward include fails it.
foreach(tree sound upward windows)
  add_test(NAME tst_layers_${tree}
           COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_CURRENT_LIST_DIR}/layers/${tree} -P ${CMAKE_SOURCE_DIR}/tools/checks/CheckLayers.cmake)
endforeach()
set_tests_properties(tst_layers_upward PROPERTIES PASS_REGULAR_EXPRESSION "src/db/Schema.cpp: #include \"core/TDM.h\" \\(db includes core\\)")
set_tests_properties(tst_layers_windows PROPERTIES PASS_REGULAR_EXPRESSION "src/members/MemberArchive.cpp: #include \"goods/ui/TfrmSpRec.h\" \\(area includes ui\\)")
