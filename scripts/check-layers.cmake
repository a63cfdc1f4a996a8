# Checks that every include of the source tree follows the order of its
# folders declared in layers.txt, and names each one that does not:
#
#   cmake [-DKYR_SOURCE_DIR=<tree>] -P scripts/check-layers.cmake
#
# (the suite runs it as the test "layers"; it needs no build). It reads
# every source the build compiles below the declared folders (.h, .hpp,
# .inc, .cpp and the other C and C++ spellings, and the forms, .ui): every
# #include, in quotes or in angle brackets, and every header a form names
# for its generated header to include (a custom widget's <header>, an
# <include>), local or global. It finds the file each names as the compiler
# would - a quoted one beside the including file first, then, like one in
# angle brackets, on the include paths the build gives - and fails when
# that file lies in a folder the including file's folder may not use, in no
# declared folder, or nowhere. An include in angle brackets that names no
# file of the tree (the system's, Qt's, Boost's) is not ours and not
# checked; a quoted one that names none is a finding. A form's generated
# header (ui_X.h) belongs to the folder of its form X.ui. Only the
# checker's own test tree (tests/fixtures/layers/, includes against its
# order on purpose) is left out.
cmake_minimum_required(VERSION 3.16)

include("${CMAKE_CURRENT_LIST_DIR}/Layers.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/Findings.cmake")

if(NOT KYR_SOURCE_DIR)
  get_filename_component(KYR_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()
get_filename_component(KYR_SOURCE_DIR "${KYR_SOURCE_DIR}" ABSOLUTE)
set(declaration "${KYR_SOURCE_DIR}/layers.txt")
kyr_read_layers("${declaration}")

# Where an include is looked for after the including file's own folder: the
# include paths the build sets (the source root for everything, tools/ for
# the emulator's "emulator/...", tests/ and fuzz/ for their support code).
set(include_roots "" "tools/" "tests/" "fuzz/")

# The kinds of source read: what the compiler reads as C or C++, and forms.
set(source_patterns h hh hpp hxx h++ inc ipp tpp txx c cc cpp cxx c++ ui)

# The checker's own test tree, left out where it lies below the tree read
# (not when it is the tree read).
get_filename_component(fixture "${CMAKE_CURRENT_LIST_DIR}/../tests/fixtures/layers" ABSOLUTE)
file(RELATIVE_PATH fixture "${KYR_SOURCE_DIR}" "${fixture}")
if(fixture STREQUAL "" OR fixture MATCHES "^\\.\\.(/|$)" OR IS_ABSOLUTE "${fixture}")
  set(fixture "")
endif()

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

# The code of the tree: every source of the kinds above, but for build
# folders (build/, build-*/, any that holds a CMakeCache.txt), hidden ones
# and the checker's own test tree.
set(code)
file(GLOB tops RELATIVE "${KYR_SOURCE_DIR}" "${KYR_SOURCE_DIR}/*")
foreach(top IN LISTS tops)
  if(top MATCHES "^(\\.|build$|build-)" OR NOT IS_DIRECTORY "${KYR_SOURCE_DIR}/${top}"
     OR EXISTS "${KYR_SOURCE_DIR}/${top}/CMakeCache.txt")
    continue()
  endif()
  set(globs)
  foreach(pattern IN LISTS source_patterns)
    list(APPEND globs "${KYR_SOURCE_DIR}/${top}/*.${pattern}")
  endforeach()
  file(GLOB_RECURSE found RELATIVE "${KYR_SOURCE_DIR}" LIST_DIRECTORIES false ${globs})
  list(APPEND code ${found})
endforeach()
if(NOT fixture STREQUAL "")
  string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" fixture_pattern "${fixture}")
  list(FILTER code EXCLUDE REGEX "^${fixture_pattern}/")
endif()
list(REMOVE_DUPLICATES code)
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

# What one line of a source (form false) or of a form (form true) includes:
# sets kind and name, both "" when the line includes nothing. The kind is
# how it is written: "quoted" or "global" (angle brackets) in a source, and
# "header", "header-global", "include" or "include-global" in a form. A
# global one is looked for on the include paths only.
macro(kyr_parse_line line form)
  set(kind "")
  set(name "")
  if(${form})
    if("${line}" MATCHES "<(header|include)([^>]*)>[ \t]*([^< \t]+)[ \t]*</(header|include)>")
      set(kind "${CMAKE_MATCH_1}")
      set(name "${CMAKE_MATCH_3}")
      if(CMAKE_MATCH_2 MATCHES "location[ \t]*=[ \t]*\"global\"")
        string(APPEND kind "-global")
      endif()
    endif()
  elseif("${line}" MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
    set(kind "quoted")
    set(name "${CMAKE_MATCH_1}")
  elseif("${line}" MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
    set(kind "global")
    set(name "${CMAKE_MATCH_1}")
  endif()
endmacro()

# How a finding shows an include of kind and name, as it is written.
function(kyr_shown kind name out)
  if(kind STREQUAL "quoted")
    set(${out} "#include \"${name}\"" PARENT_SCOPE)
  elseif(kind STREQUAL "global")
    set(${out} "#include <${name}>" PARENT_SCOPE)
  elseif(kind MATCHES "^(.+)-global$")
    set(${out} "<${CMAKE_MATCH_1} location=\"global\">${name}</${CMAKE_MATCH_1}>" PARENT_SCOPE)
  else()
    set(${out} "<${kind}>${name}</${kind}>" PARENT_SCOPE)
  endif()
endfunction()

# The file (relative to the tree) that include name, of kind, of file path
# refers to, or "" when there is none in the tree.
function(kyr_resolve path kind name out)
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
  set(places)
  if(NOT kind MATCHES "global$")
    list(APPEND places "${KYR_SOURCE_DIR}/${dir}")
  endif()
  foreach(root IN LISTS include_roots)
    list(APPEND places "${KYR_SOURCE_DIR}/${root}")
  endforeach()
  foreach(place IN LISTS places)
    get_filename_component(candidate "${name}" ABSOLUTE BASE_DIR "${place}")
    if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
      file(RELATIVE_PATH relative "${KYR_SOURCE_DIR}" "${candidate}")
      if(relative MATCHES "^\\.\\./")
        break()   # outside the tree: not ours
      endif()
      set(${out} "${relative}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# The numbers of the lines of path that include name as kind. Read only for
# a file with a finding: the file whole, as a list of lines
# (kyr_read_lines).
function(kyr_lines_of path form wanted_kind wanted_name out)
  kyr_read_lines("${KYR_SOURCE_DIR}/${path}" lines)
  set(numbers)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    kyr_parse_line("${line}" ${form})
    if(kind STREQUAL wanted_kind AND name STREQUAL wanted_name)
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
  set(form FALSE)
  if(path MATCHES "\\.ui$")
    set(form TRUE)
    file(STRINGS "${KYR_SOURCE_DIR}/${path}" lines REGEX "<(header|include)[ \t>]")
  else()
    file(STRINGS "${KYR_SOURCE_DIR}/${path}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  endif()
  # Each include as "kind|name".
  set(includes)
  foreach(line IN LISTS lines)
    kyr_parse_line("${line}" ${form})
    if(NOT name STREQUAL "")
      list(APPEND includes "${kind}|${name}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES includes)
  foreach(include IN LISTS includes)
    string(FIND "${include}" "|" bar)
    string(SUBSTRING "${include}" 0 ${bar} kind)
    math(EXPR bar "${bar} + 1")
    string(SUBSTRING "${include}" ${bar} -1 name)
    # What moc makes of the including file itself.
    if(name MATCHES "(^|/)(moc_[^/]*\\.cpp|[^/]*\\.moc)$")
      continue()
    endif()
    # Looked for on the include paths alone, the same wherever it stands.
    if(kind MATCHES "global$")
      if(NOT DEFINED "global_${name}")
        kyr_resolve("${path}" global "${name}" "global_${name}")
      endif()
      set(target "${global_${name}}")
      if(target STREQUAL "")
        continue()   # the system's, Qt's, Boost's
      endif()
    else()
      kyr_resolve("${path}" "${kind}" "${name}" target)
    endif()
    math(EXPR checked "${checked} + 1")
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
      kyr_lines_of("${path}" ${form} "${kind}" "${name}" numbers)
      kyr_shown("${kind}" "${name}" shown)
      if(NOT numbers)
        # A line this reading of the file does not see as the same: the
        # finding stands without its line.
        kyr_finding("${path}" 0 "${shown} ${why}")
      endif()
      foreach(number IN LISTS numbers)
        kyr_finding("${path}" ${number} "${shown} ${why}")
      endforeach()
    endif()
  endforeach()
endforeach()

list(LENGTH files file_count)
if(file_count EQUAL 0 OR checked EQUAL 0)
  message(FATAL_ERROR "read no includes below the folders of ${declaration}: nothing was checked")
endif()
kyr_fail_on_findings("Findings against the order of ${declaration}: " " (read ${checked} includes in ${file_count} files)")
message(STATUS "${checked} includes in ${file_count} files follow the order of ${declaration}")
