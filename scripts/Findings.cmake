# What the tree checkers share: a file read as its lines, and their
# findings, each a file and a line and what is wrong there, printed sorted
# by file and line, one to a line, and a run that found any fails.

# The file at path as a list of its lines, empty ones kept, each at its
# line's number. Backslashes read as "/" (one ending a line would escape
# the list separator after it and join two lines), list separators and
# brackets as "_", so no line splits or joins.
function(kyr_read_lines path out)
  file(READ "${path}" text)
  string(REPLACE "\\" "/" text "${text}")
  string(REGEX REPLACE "[][;]" "_" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A finding of file at line (0: the file as a whole), into the caller's
# list findings.
macro(kyr_finding path number text)
  set(_number "${number}")
  string(LENGTH "${_number}" _digits)
  math(EXPR _zeros "6 - ${_digits}")
  string(REPEAT "0" ${_zeros} _padding)
  if(_number EQUAL 0)
    list(APPEND findings "${path}|${_padding}${_number}|${path}: ${text}")
  else()
    list(APPEND findings "${path}|${_padding}${_number}|${path}:${_number}: ${text}")
  endif()
endmacro()

# Prints the findings, if any, and fails with before, their count and after.
function(kyr_fail_on_findings before after)
  if(NOT findings)
    return()
  endif()
  set(sorted ${findings})
  list(SORT sorted)
  foreach(finding IN LISTS sorted)
    string(REGEX REPLACE "^[^|]*\\|[0-9]+\\|" "" finding "${finding}")
    message("${finding}")
  endforeach()
  list(LENGTH sorted count)
  message(FATAL_ERROR "${before}${count}${after}")
endfunction()
