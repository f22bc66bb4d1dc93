# Regenerates the find's folding table from the Unicode data and compares it
# with the one in the tree, so that the table can only be the script's
# output. Without UnicodeData.txt (Debian's unicode-data package) the test
# is skipped, and says why.
#   cmake -DPYTHON=... -DSCRIPT=... -DDATA=... -DTABLE=... -DOUT=... -P check_fold_table.cmake
if(NOT EXISTS "${DATA}")
  message("SKIP: ${DATA} is missing (install the package unicode-data)")
  return()
endif()
execute_process(COMMAND "${PYTHON}" "${SCRIPT}" "${DATA}" OUTPUT_FILE "${OUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${SCRIPT} failed: ${result}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}" "${TABLE}" RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${TABLE} is not what ${SCRIPT} makes of ${DATA}; regenerate it:\n"
    "  python3 scripts/gen_fold_table.py > src/core/text_fold_table.inc")
endif()
