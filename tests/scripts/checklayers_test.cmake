# The layers checker on a small tree of its own (tests/fixtures/layers/):
# it must fail, and name exactly the includes that go against that tree's
# order - each wrong one on its line, none of the right ones. A checker that
# passes whatever it reads would pass the real tree too.
#
#   cmake -P tests/scripts/checklayers_test.cmake
cmake_minimum_required(VERSION 3.16)

get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(tree "${source_dir}/tests/fixtures/layers")

# What the checker must say: file:line, then the include or form header.
# Right in that tree, and so never named: an include beside the file
# ("Helper.h"), one through "..", one two folders down, a form's own
# generated header, angle brackets, a global form header, moc's output.
set(expected
  "low/Low.cpp:2: #include \"high/High.h\""             # a folder above
  "low/Low.cpp:3: #include \"ui_HighForm.h\""           # a form's header is its form's folder
  "low/Low.cpp:4: #include \"outside/Stray.h\""         # in no declared folder
  "low/LowForm.ui:9: <header>high/High.h</header>"     # a form's custom widget
  "mid/Mid.cpp:2: #include \"side/Side.h\""             # two folders on the same one do not see each other
  "mid/Mid.cpp:3: #include \"nowhere/Gone.h\""          # no such file
  "mid/Mid.cpp:6: #include \"side/Side.h\""             # every line, not the first only
  "outside/Stray.h:"                                    # code no declared folder holds
)

execute_process(COMMAND "${CMAKE_COMMAND}" "-DKYR_SOURCE_DIR=${tree}" -P "${source_dir}/scripts/check-layers.cmake"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "the checker passed a tree with includes against its order")
endif()

# The findings it printed, cut to file:line and what was included.
string(REPLACE "\n" ";" lines "${err}")
set(found)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ :]+:[0-9]+: (#include \"[^\"]*\"|<header>[^<]*</header>)) ")
    list(APPEND found "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^([^ :]+:) ")
    list(APPEND found "${CMAKE_MATCH_1}")
  endif()
endforeach()

set(missed ${expected})
list(REMOVE_ITEM missed ${found})
set(extra ${found})
list(REMOVE_ITEM extra ${expected})
if(missed OR extra)
  list(JOIN missed "\n  " missed)
  list(JOIN extra "\n  " extra)
  message(FATAL_ERROR "not named:\n  ${missed}\nnamed though right:\n  ${extra}")
endif()
