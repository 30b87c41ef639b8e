# The chain-store exchange: workbook, import, sealed mail password, mail to a local server; its windows.
zv_add_test(tst_chainexchange DB SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_chainexchange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SmtpSink.h)
target_compile_definitions(tst_chainexchange PRIVATE ZV_SMTP_SINK="${CMAKE_CURRENT_LIST_DIR}/smtp_sink.py")
zv_add_test(tst_exchangewindows DB WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_exchangewindows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SmtpSink.h ${CMAKE_SOURCE_DIR}/tests/mainwindow/MainFixture.h)
target_compile_definitions(tst_exchangewindows PRIVATE ZV_SMTP_SINK="${CMAKE_CURRENT_LIST_DIR}/smtp_sink.py")
