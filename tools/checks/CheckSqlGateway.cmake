# Fails when a QSqlQuery is constructed, or the QSqlDatabase is touched,
# outside src/db: SQL reaches the database through the gateway only
# (Database::exec, fetch, stream, BatchInsert). Reading a result the gateway
# returned ("QSqlQuery q = db.exec(...)") is fine.
#   cmake -DROOT=<source dir> -DSTAMP=<file> -P CheckSqlGateway.cmake
file(GLOB_RECURSE files "${ROOT}/src/*.cpp" "${ROOT}/src/*.h" "${ROOT}/tools/*.cpp" "${ROOT}/tools/*.h")
set(bad "")
foreach(f ${files})
  file(RELATIVE_PATH rel "${ROOT}" "${f}")
  if(rel MATCHES "^src/db/")
    continue()
  endif()
  file(STRINGS "${f}" lines)
  set(n 0)
  foreach(line IN LISTS lines)
    math(EXPR n "${n} + 1")
    string(REGEX REPLACE "//.*$" "" code "${line}")
    if(code MATCHES "QSqlQuery[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*[;({]"
       OR code MATCHES "QSqlQuery[ \t]*[({]"
       OR code MATCHES "new[ \t]+QSqlQuery"
       OR code MATCHES "make_(shared|unique)<QSqlQuery>"
       OR code MATCHES "QSqlDatabase")
      string(APPEND bad "  ${rel}:${n}: ${line}\n")
    endif()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "SQL outside the gateway (src/db) - construct no QSqlQuery and touch no QSqlDatabase here, use Database:\n${bad}")
endif()
if(STAMP)
  file(WRITE "${STAMP}" "ok\n")
endif()
