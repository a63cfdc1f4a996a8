# The layers checker on a small tree of its own (tests/fixtures/layers/):
# it must fail, and name exactly the includes that go against that tree's
# order - each wrong one on its line, with what it found, none of the right
# ones. A checker that passes whatever it reads would pass the real tree
# too, and one that skips a way of naming a file would let that way through.
#
#   cmake -P tests/scripts/checklayers_test.cmake
cmake_minimum_required(VERSION 3.16)

get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(tree "${source_dir}/tests/fixtures/layers")
include("${CMAKE_CURRENT_LIST_DIR}/Findings.cmake")

# What the checker must say: file:line, the include or form header as it is
# written, and why. Right in that tree, and so never named: an include beside
# the file ("Helper.h"), one through "..", one two folders down, one in angle
# brackets, a form's own generated header, angle brackets and a global form
# header or form include that name no file of the tree (<vector>, QLabel,
# QWidget), moc's output.
set(order "goes against the order of layers.txt:")
set(expected
  # A custom widget's header, an include the form adds, quoted or global.
  "high/HighForm.ui:14: <include>side/Side.h</include> ${order} high may not use side"
  "low/LowForm.ui:9: <header>high/High.h</header> ${order} low may not use high"
  "low/LowForm.ui:19: <header location=\"global\">side/Side.h</header> ${order} low may not use side"
  # Quoted, in angle brackets, a form's generated header (its form's folder).
  "low/Low.cpp:2: #include \"high/High.h\" ${order} low may not use high"
  "low/Low.cpp:3: #include \"ui_HighForm.h\" ${order} low may not use high"
  "low/Low.cpp:6: #include <high/High.h> ${order} low may not use high"
  # In no declared folder, or no such file.
  "low/Low.cpp:4: #include \"outside/Stray.h\" names outside/Stray.h, which is in no folder of layers.txt"
  "mid/Mid.cpp:3: #include \"nowhere/Gone.h\" names no file beside it or on the include paths"
  "outside/Stray.h: is in no folder of layers.txt, so nothing checks what it includes"
  # Two folders on the same one do not see each other; every line, not the
  # first only.
  "mid/Mid.cpp:2: #include \"side/Side.h\" ${order} mid may not use side"
  "mid/Mid.cpp:6: #include \"side/Side.h\" ${order} mid may not use side"
  # Through "..".
  "side/Side.h:3: #include \"../mid/Mid.h\" ${order} side may not use mid"
  # Every kind of source: .hpp, .inc.
  "mid/Mid.hpp:2: #include \"high/High.h\" ${order} mid may not use high"
  "low/Table.inc:1: #include \"mid/Mid.h\" ${order} low may not use mid"
  # A file under a tests/ folder.
  "tests/MidTest.cpp:2: #include \"side/Side.h\" ${order} tests may not use side"
  # Beside a layers.txt of its own, which makes no tree of its own.
  "side/own/Own.h:2: #include \"high/High.h\" ${order} side may not use high"
)

execute_process(COMMAND "${CMAKE_COMMAND}" "-DKYR_SOURCE_DIR=${tree}" -P "${source_dir}/scripts/check-layers.cmake"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "the checker passed a tree with includes against its order")
endif()

# The findings it printed: each a line of its own that begins with a file
# of the tree and a colon.
kyr_expect_findings("${err}" "^[^ :]+:([0-9]+:)? " ${expected})
