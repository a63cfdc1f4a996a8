# Checks that every include of the source tree follows the order of its
# folders declared in layers.txt, and names each one that does not:
#
#   cmake [-DKYR_SOURCE_DIR=<tree>] -P scripts/check-layers.cmake
#
# (the suite runs it as the test "layers"; it needs no build). It reads every
# #include "..." of the .h and .cpp files below the declared folders and every
# <header> of their forms (.ui), finds the file it names as the compiler
# would - beside the including file first, then on the include paths the
# build gives - and fails when that file lies in a folder the including
# file's folder may not use, in no declared folder, or nowhere. Includes in
# angle brackets (the system's, Qt's, Boost's) are not ours and not checked.
# A form's generated header (ui_X.h) belongs to the folder of its form X.ui.
# A folder below the tree that has a layers.txt of its own is a tree of its
# own (the checker's test fixture) and is left out.
cmake_minimum_required(VERSION 3.16)

include("${CMAKE_CURRENT_LIST_DIR}/Layers.cmake")

if(NOT KYR_SOURCE_DIR)
  get_filename_component(KYR_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()
set(declaration "${KYR_SOURCE_DIR}/layers.txt")
kyr_read_layers("${declaration}")

# Where an include is looked for after the including file's own folder: the
# include paths the build sets (the source root for everything, tools/ for
# the emulator's "emulator/...", tests/ and fuzz/ for their support code).
set(include_roots "" "tools/" "tests/" "fuzz/")

# The folders longest first, so a file belongs to the deepest declared
# folder that holds it (Protocol/Common/x.h to Protocol/Common, not Protocol).
set(by_length)
foreach(folder IN LISTS KYR_LAYERS)
  if(NOT IS_DIRECTORY "${KYR_SOURCE_DIR}/${folder}")
    message(FATAL_ERROR "${declaration}: ${folder} is not a folder of ${KYR_SOURCE_DIR}")
  endif()
  string(LENGTH "${folder}" length)
  math(EXPR key "10000 - ${length}")
  list(APPEND by_length "${key}|${folder}")
endforeach()
list(SORT by_length)
list(TRANSFORM by_length REPLACE "^[0-9]+\\|" "")

# The declared folder that holds path (relative to the tree), or "".
function(kyr_folder_of path out)
  foreach(folder IN LISTS by_length)
    string(FIND "${path}" "${folder}/" at)
    if(at EQUAL 0)
      set(${out} "${folder}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# The code of the tree: every .h, .cpp and .ui in it, but for
# build folders (build/, build-*/, any that holds a CMakeCache.txt), hidden
# ones and trees of their own (a layers.txt of their own: fixtures).
set(code)
file(GLOB tops RELATIVE "${KYR_SOURCE_DIR}" "${KYR_SOURCE_DIR}/*")
foreach(top IN LISTS tops)
  if(top MATCHES "^(\\.|build$|build-)" OR NOT IS_DIRECTORY "${KYR_SOURCE_DIR}/${top}"
     OR EXISTS "${KYR_SOURCE_DIR}/${top}/CMakeCache.txt")
    continue()
  endif()
  file(GLOB_RECURSE found RELATIVE "${KYR_SOURCE_DIR}" LIST_DIRECTORIES false
       "${KYR_SOURCE_DIR}/${top}/*.h" "${KYR_SOURCE_DIR}/${top}/*.cpp" "${KYR_SOURCE_DIR}/${top}/*.ui")
  list(APPEND code ${found})
  file(GLOB_RECURSE own_trees RELATIVE "${KYR_SOURCE_DIR}" LIST_DIRECTORIES false "${KYR_SOURCE_DIR}/${top}/layers.txt")
  foreach(tree IN LISTS own_trees)
    get_filename_component(tree "${tree}" DIRECTORY)
    list(FILTER code EXCLUDE REGEX "^${tree}/")
  endforeach()
endforeach()
list(SORT code)

# The files to read; code in no declared folder would go unchecked, so
# every folder that holds some is declared.
set(files)
set(undeclared)
foreach(path IN LISTS code)
  kyr_folder_of("${path}" folder)
  if(folder STREQUAL "")
    list(APPEND undeclared "${path}")
  else()
    list(APPEND files "${path}")
  endif()
endforeach()

# Forms by name, for the generated headers.
foreach(path IN LISTS files)
  if(path MATCHES "([^/]+)\\.ui$")
    list(APPEND forms_${CMAKE_MATCH_1} "${path}")
  endif()
endforeach()

# The file (relative to the tree) that include name of file path refers to,
# or "" when there is none.
function(kyr_resolve path name out)
  get_filename_component(dir "${path}" DIRECTORY)
  get_filename_component(base "${name}" NAME)
  if(base MATCHES "^ui_(.+)\\.h$")
    set(candidates ${forms_${CMAKE_MATCH_1}})
    foreach(form IN LISTS candidates)
      get_filename_component(form_dir "${form}" DIRECTORY)
      if(form_dir STREQUAL dir)
        set(${out} "${form}" PARENT_SCOPE)
        return()
      endif()
    endforeach()
    if(candidates)
      list(GET candidates 0 form)
      set(${out} "${form}" PARENT_SCOPE)
      return()
    endif()
  endif()
  set(places "${KYR_SOURCE_DIR}/${dir}")
  foreach(root IN LISTS include_roots)
    list(APPEND places "${KYR_SOURCE_DIR}/${root}")
  endforeach()
  foreach(place IN LISTS places)
    get_filename_component(candidate "${name}" ABSOLUTE BASE_DIR "${place}")
    if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
      file(RELATIVE_PATH relative "${KYR_SOURCE_DIR}" "${candidate}")
      set(${out} "${relative}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# The numbers of the lines of path whose include (or form header) is name.
# Read only for a file with a finding: the file whole, as a list of lines
# (its list separators and brackets taken out first, so no line splits or
# joins).
function(kyr_lines_of path name out)
  file(READ "${KYR_SOURCE_DIR}/${path}" text)
  string(REPLACE "\\" "/" text "${text}")
  string(REGEX REPLACE "[][;]" "_" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(numbers)
  set(number 0)
  foreach(line IN LISTS text)
    math(EXPR number "${number} + 1")
    set(named "")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
      set(named "${CMAKE_MATCH_1}")
    elseif(line MATCHES "<header>[ \t]*([^< \t]*)[ \t]*</header>")
      set(named "${CMAKE_MATCH_1}")
    endif()
    if(named STREQUAL name)
      list(APPEND numbers ${number})
    endif()
  endforeach()
  set(${out} "${numbers}" PARENT_SCOPE)
endfunction()

# Each finding as "<path>|<line, six digits>|<text>", so that they sort by
# file and line.
set(findings)
foreach(path IN LISTS undeclared)
  list(APPEND findings "${path}|000000|${path}: is in no folder of layers.txt, so nothing checks what it includes")
endforeach()
set(checked 0)
foreach(path IN LISTS files)
  kyr_folder_of("${path}" folder)
  set(names)
  if(path MATCHES "\\.ui$")
    # A header the form names in quotes (not location="global").
    file(STRINGS "${KYR_SOURCE_DIR}/${path}" lines REGEX "<header>")
    foreach(line IN LISTS lines)
      if(line MATCHES "<header>[ \t]*([^< \t]*)[ \t]*</header>")
        list(APPEND names "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    set(shown_as "<header>@</header>")
  else()
    file(STRINGS "${KYR_SOURCE_DIR}/${path}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
        list(APPEND names "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    set(shown_as "#include \"@\"")
  endif()
  list(REMOVE_DUPLICATES names)
  foreach(name IN LISTS names)
    # What moc makes of the including file itself.
    if(name MATCHES "(^|/)(moc_[^/]*\\.cpp|[^/]*\\.moc)$")
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    kyr_resolve("${path}" "${name}" target)
    set(why "")
    if(target STREQUAL "")
      set(why "names no file beside it or on the include paths")
    else()
      kyr_folder_of("${target}" target_folder)
      if(target_folder STREQUAL "")
        set(why "names ${target}, which is in no folder of layers.txt")
      elseif(NOT target_folder IN_LIST KYR_LAYER_MAY_USE_${folder})
        set(why "goes against the order of layers.txt: ${folder} may not use ${target_folder}")
      endif()
    endif()
    if(NOT why STREQUAL "")
      kyr_lines_of("${path}" "${name}" numbers)
      string(REPLACE "@" "${name}" shown "${shown_as}")
      if(NOT numbers)
        # A line this reading of the file does not see as the same: the
        # finding stands without its line.
        list(APPEND findings "${path}|000000|${path}: ${shown} ${why}")
      endif()
      foreach(number IN LISTS numbers)
        string(LENGTH "${number}" digits)
        math(EXPR zeros "6 - ${digits}")
        string(REPEAT "0" ${zeros} padding)
        list(APPEND findings "${path}|${padding}${number}|${path}:${number}: ${shown} ${why}")
      endforeach()
    endif()
  endforeach()
endforeach()

list(LENGTH files file_count)
if(file_count EQUAL 0 OR checked EQUAL 0)
  message(FATAL_ERROR "read no includes below the folders of ${declaration}: nothing was checked")
endif()
if(findings)
  list(SORT findings)
  foreach(finding IN LISTS findings)
    string(REGEX REPLACE "^[^|]*\\|[0-9]+\\|" "" finding "${finding}")
    message("${finding}")
  endforeach()
  list(LENGTH findings count)
  message(FATAL_ERROR "Findings against the order of ${declaration}: ${count} (read ${checked} includes in ${file_count} files)")
endif()
message(STATUS "${checked} includes in ${file_count} files follow the order of ${declaration}")
