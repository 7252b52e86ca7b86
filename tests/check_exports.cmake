# The library's dynamic symbol table holds exactly the sixteen exports.
# cmake -DNM=<nm> -DLIBRARY=<libHalvex.so> -P check_exports.cmake
set(expected
  GetControllerPositionAtTriggerPress GetCurrentHighestGenericTrackerIndex GetGenericTrackerIndex
  GetLeftControllerIndex GetNumberOfGenericTrackers GetRightControllerIndex GetTrackedObjectPose
  GetTrackedObjectQuaternionW GetTrackedObjectQuaternionX GetTrackedObjectQuaternionY
  GetTrackedObjectQuaternionZ GetTrackedObjectXPosition GetTrackedObjectYPosition
  GetTrackedObjectZPosition InitOpenVRConnection IsOpenVRConnected)
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE table RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${table}")
set(found)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* " "" name "${line}")
  list(APPEND found ${name})
endforeach()
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exports differ\n  expected: ${expected}\n  found:    ${found}")
endif()
message(STATUS "exactly the sixteen exports")
