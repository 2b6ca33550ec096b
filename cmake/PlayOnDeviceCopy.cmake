# PlayOnDeviceCopy.cmake - runs the player on a fresh copy of a device root, for the tests that run
# the program itself: tests running at once then share no named mutex, registry or table of
# windows, and none writes into the sources.
#   cmake -DPLAYER=<program> -DDEVICE=<device root> -DCOPY=<folder> -P PlayOnDeviceCopy.cmake -- <options>
# The copy (the device's "Samples" folder and its registry) is made anew in COPY, the player is
# given --root COPY and the options, and the script ends with the player's exit code as its own.
set(options)
set(past_marker FALSE)
foreach(i RANGE ${CMAKE_ARGC})
  if(past_marker)
    list(APPEND options "${CMAKE_ARGV${i}}")
  elseif("${CMAKE_ARGV${i}}" STREQUAL "--")
    set(past_marker TRUE)
  endif()
endforeach()
file(REMOVE_RECURSE "${COPY}")
file(MAKE_DIRECTORY "${COPY}")
file(COPY "${DEVICE}/Samples" "${DEVICE}/registry.reg" DESTINATION "${COPY}")
execute_process(COMMAND "${PLAYER}" --root "${COPY}" ${options} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the player ended with ${result}")
endif()
