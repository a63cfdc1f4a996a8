# The reaper (tools/reaper/) on commands that leave processes behind and on
# commands that do not: each thing it checks has a case that fails when that
# check is undone - what outlives the command fails the run, named with its
# command line, the test that started it, and is ended; what ends within the
# moment given is no finding; the command's own exit status and signal come
# through.
#
#   cmake -DREAPER=<kyr-reaper> -P tests/scripts/reaper_test.cmake
cmake_minimum_required(VERSION 3.16)

if(NOT EXISTS "${REAPER}")
  message(FATAL_ERROR "no reaper at \"${REAPER}\"")
endif()

set(failures)
# The reaper this test runs under named it; the runs below are of no test
# unless they say so.
unset(ENV{KYR_TEST_NAME})

# No semicolon in a command below: CMake would split the argument there. A
# process left behind writes nowhere: one a broken reaper left would hold
# the output open, and the run would wait for it instead of failing.

# Runs the reaper with the arguments; sets code, out and err.
function(reap)
  execute_process(COMMAND "${REAPER}" ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
  set(code "${result}" PARENT_SCOPE)
  set(out "${output}" PARENT_SCOPE)
  set(err "${error}" PARENT_SCOPE)
endfunction()

function(fail what)
  set(failures "${failures}\n${what}" PARENT_SCOPE)
endfunction()

# The pids the reaper named, each of which must be gone once it has ended.
function(named_pids text variable)
  string(REGEX MATCHALL "\n  pid [0-9]+," lines "${text}")
  set(pids)
  foreach(line ${lines})
    string(REGEX REPLACE "[^0-9]" "" pid "${line}")
    list(APPEND pids ${pid})
  endforeach()
  set(${variable} ${pids} PARENT_SCOPE)
endfunction()

# 1. A command that succeeded, leaving a process in a session of its own
#    (away from its parent and its process group): the run fails, names the
#    process with its command line and its test, and ends it.
reap(--name probe --grace 1 -- sh -c "setsid sleep 601 </dev/null >/dev/null 2>&1 & exit 0")
if(code EQUAL 0)
  fail("a command that left a process behind passed")
endif()
if(NOT err MATCHES "kyr-reaper: probe left 1 process running [0-9]+ s after it ended; ending it now:\n  pid [0-9]+, parent [0-9]+, user [^,]+, running [0-9]+ s: sleep 601\n")
  fail("the process left behind was not named as expected:\n${err}")
endif()
named_pids("${err}" pids)
if(NOT pids)
  fail("no pid named:\n${err}")
endif()
foreach(pid ${pids})
  if(EXISTS "/proc/${pid}")
    fail("the process left behind, pid ${pid}, still runs after the reaper ended")
  endif()
endforeach()

# 2. A failing command that left a parent and its child: both named and
#    ended, the command's own exit code kept.
reap(--grace 1 -- sh -c "sh -c 'sleep 602 && exit 0' >/dev/null 2>&1 & exit 3")
if(NOT code EQUAL 3)
  fail("a failing command's exit code 3 came out as ${code}")
endif()
if(NOT err MATCHES "the command left 2 processes running" OR NOT err MATCHES ": sh -c sleep 602 && exit 0\n"
   OR NOT err MATCHES ": sleep 602\n")
  fail("the parent and child left behind were not both named:\n${err}")
endif()
named_pids("${err}" pids)
foreach(pid ${pids})
  if(EXISTS "/proc/${pid}")
    fail("a process left behind, pid ${pid}, still runs after the reaper ended")
  endif()
endforeach()

# 3. A process left behind names the test its environment says started it
#    (a run above a test's own reaper, after ctest killed that one).
reap(--grace 1 -- env KYR_TEST_NAME=elsewhere_test sh -c "sleep 603 >/dev/null 2>&1 & exit 0")
if(NOT err MATCHES ": sleep 603  \\(started by test elsewhere_test\\)\n")
  fail("the test that started the process was not named:\n${err}")
endif()

# 4. What ends within the moment given is no finding: a process still ending
#    after the command ended (a second here) passes, nothing named.
reap(--grace 60 -- sh -c "sleep 1 & exit 0")
if(NOT code EQUAL 0 OR NOT err STREQUAL "")
  fail("a process that ended within the moment given failed the run (${code}):\n${err}")
endif()

# 5. The command's own result: its exit code, its output, the test's name in
#    its environment, and a signal that ended it ending the reaper alike.
reap(--name named_test -- sh -c "echo \"\$KYR_TEST_NAME\" && exit 7")
if(NOT code EQUAL 7 OR NOT out STREQUAL "named_test\n" OR NOT err STREQUAL "")
  fail("exit code 7 and the name in the environment came out as ${code}, \"${out}\":\n${err}")
endif()
execute_process(COMMAND sh -c "\"$0\" -- sh -c 'kill -TERM $$'; echo \"$?\"" "${REAPER}"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT out STREQUAL "143\n")
  fail("a command ended by SIGTERM did not end the reaper by SIGTERM: the shell saw \"${out}\"\n${err}")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
