# What the checkers' tests share: the findings a checker printed, each a
# line of its own matching pattern, against the expected ones; fails
# naming those missed and those named though not expected. Brackets and
# list separators are taken out of both first, so no line splits or joins.
function(kyr_expect_findings text pattern)
  set(expected ${ARGN})
  string(REGEX REPLACE "[][;]" "_" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(found)
  foreach(line IN LISTS lines)
    if(line MATCHES "${pattern}")
      list(APPEND found "${line}")
    endif()
  endforeach()
  set(missed ${expected})
  list(REMOVE_ITEM missed ${found})
  set(extra ${found})
  list(REMOVE_ITEM extra ${expected})
  if(missed OR extra)
    list(JOIN missed "\n  " missed)
    list(JOIN extra "\n  " extra)
    message(FATAL_ERROR "not named:\n  ${missed}\nnamed though right, or not as expected:\n  ${extra}")
  endif()
endfunction()
