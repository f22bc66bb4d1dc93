# OstrelUnReg must carry nothing of the main program: no list, no data
# file, no main window, no entry dialog, no export. Run as
#   cmake -DNM=... -DBINARY=... -P check_unreg_symbols.cmake
execute_process(COMMAND ${NM} -C ${BINARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${BINARY}")
endif()
string(FIND "${symbols}" "ostrel::UnRegMain" found)
if(found EQUAL -1)
  message(FATAL_ERROR "${BINARY} has no ostrel::UnRegMain: not the remover")
endif()
foreach(name AddressList AddressRow ReadAddressFile WriteAddressFile FrmMain FrmEdit ExportDriver NetscapeFormat
        OperaFormat EncodeUTF8 QtMainWindow QtEntryDialog QtWindowServices)
  string(FIND "${symbols}" "ostrel::${name}" found)
  if(NOT found EQUAL -1)
    message(FATAL_ERROR "OstrelUnReg contains ostrel::${name}")
  endif()
endforeach()
message(STATUS "OstrelUnReg links only the remover, the ports and the Qt settings store and message box")
