# Checks the map a split class's header keeps of the files that define it,
# and names each place where the map is not true:
#
#   cmake [-DKYR_MAP_HEADER=<header>] -P scripts/check-mainwindow-map.cmake
#
# (the suite runs it on ui/mainwindow/MainWindow.h as the test
# "mainwindow_map"; it needs no build). The class is the header's name. Its
# body is laid out in sections, each headed by a comment line
# "// == <name>: <what it holds>"; <name> is a file beside the header, or a
# word (moc, members) for a section no file of ours defines. The checker
# reads every function the class declares and every member function the
# .cpp files beside the header define ("<Class>::<name>(" on a line that
# does not begin with a blank), and fails when a section names a file that
# is not there or is headed twice; a function is declared under a file that
# does not define it, or under a word while a file defines it; a body stands
# in the header outside the header's own section, or the header's section
# declares one without its body; or a file defines a function that no
# section declares.
cmake_minimum_required(VERSION 3.16)

include("${CMAKE_CURRENT_LIST_DIR}/Findings.cmake")

if(NOT KYR_MAP_HEADER)
  set(KYR_MAP_HEADER "${CMAKE_CURRENT_LIST_DIR}/../ui/mainwindow/MainWindow.h")
endif()
get_filename_component(header "${KYR_MAP_HEADER}" ABSOLUTE)
get_filename_component(dir "${header}" DIRECTORY)
get_filename_component(header_name "${header}" NAME)
get_filename_component(class "${header}" NAME_WE)
if(NOT EXISTS "${header}")
  message(FATAL_ERROR "${header}: no such header")
endif()

set(findings)

# ---- the header: its sections and what each declares ----
kyr_read_lines("${header}" lines)
set(in_class FALSE)
set(section "")
set(section_line 0)
set(sections)
set(declared)
set(statement "")
set(statement_line 0)
set(depth 0)
set(number 0)
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  if(NOT in_class)
    if(line MATCHES "^class ${class}([ \t:]|$)")
      set(in_class TRUE)
    endif()
    continue()
  endif()
  # The class's own braces, at the line's start (";" reads "_" here).
  if(line MATCHES "^{")
    continue()
  elseif(line MATCHES "^}")
    break()
  endif()
  if(line MATCHES "^[ \t]*// == ([^ \t:]+):")
    set(section "${CMAKE_MATCH_1}")
    if(section IN_LIST sections)
      kyr_finding("${header_name}" ${number} "a second section for ${section} (one place says what it defines)")
    else()
      list(APPEND sections "${section}")
      if(section MATCHES "\\.(cpp|h)$" AND NOT EXISTS "${dir}/${section}")
        kyr_finding("${header_name}" ${number} "the section for ${section} names no file beside the header")
      endif()
    endif()
    continue()
  endif()
  # Comments, access, Qt's marker: no declaration.
  string(REGEX REPLACE "//.*$" "" code "${line}")
  if(code MATCHES "^[ \t]*$" OR code MATCHES "^[ \t]*(public|protected|private|signals|Q_SIGNALS|public slots|private slots|protected slots)[ \t]*:[ \t]*$"
     OR code MATCHES "^[ \t]*Q_OBJECT[ \t]*$")
    continue()
  endif()
  if(statement STREQUAL "")
    set(statement_line ${number})
  endif()
  string(APPEND statement " ${code}")
  string(REGEX MATCHALL "{" opened "${code}")
  string(REGEX MATCHALL "}" closed "${code}")
  list(LENGTH opened o)
  list(LENGTH closed c)
  math(EXPR depth "${depth} + ${o} - ${c}")
  if(NOT depth EQUAL 0 OR NOT code MATCHES "(_|})[ \t]*$")
    continue()
  endif()
  # A whole declaration: a function when a name stands before its first
  # parenthesis (not a type's, as in std::function<void()>).
  set(text "${statement}")
  set(statement "")
  if(NOT text MATCHES "^([^({]*[^A-Za-z0-9_~<(])?(~?[A-Za-z_][A-Za-z0-9_]*)[ \t]*\\(")
    continue()
  endif()
  set(name "${CMAKE_MATCH_2}")
  if(name MATCHES "^(void|bool|int|char|operator|Q_[A-Z_]+)$")
    continue()
  endif()
  string(FIND "${text}" "{" brace)
  string(FIND "${text}" "(" paren)
  set(body FALSE)
  if(brace GREATER paren)
    set(body TRUE)
  endif()
  list(APPEND declared "${name}")
  set(section_of_${name} "${section}")
  set(line_of_declared_${name} ${statement_line})
  if(section STREQUAL "")
    kyr_finding("${header_name}" ${statement_line} "${name} is declared before any section")
  elseif(body AND NOT section STREQUAL header_name)
    kyr_finding("${header_name}" ${statement_line} "${name} has its body here but stands under ${section}")
  elseif(NOT body AND section STREQUAL header_name)
    kyr_finding("${header_name}" ${statement_line} "${name} stands under ${header_name} without its body")
  endif()
  if(body)
    list(APPEND inline "${name}")
  endif()
endforeach()
if(NOT in_class)
  message(FATAL_ERROR "${header}: no class ${class} in it: nothing was checked")
endif()

# ---- the files beside it: what each defines ----
file(GLOB sources RELATIVE "${dir}" "${dir}/*.cpp")
list(SORT sources)
foreach(source IN LISTS sources)
  kyr_read_lines("${dir}/${source}" code_lines)
  set(number 0)
  foreach(line IN LISTS code_lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t#/]" OR NOT " ${line}" MATCHES "[^A-Za-z0-9_]${class}::(~?[A-Za-z_][A-Za-z0-9_]*)[ \t]*\\(")
      continue()
    endif()
    set(name "${CMAKE_MATCH_1}")
    list(APPEND files_of_${name} "${source}")
    if(NOT name IN_LIST declared)
      kyr_finding("${source}" ${number} "${class}::${name} is defined here but no section of ${header_name} declares it")
    endif()
  endforeach()
endforeach()

# ---- every declaration against the files that define it ----
foreach(name IN LISTS declared)
  set(section "${section_of_${name}}")
  set(at ${line_of_declared_${name}})
  set(files ${files_of_${name}})
  if(section STREQUAL "" OR section STREQUAL header_name OR name IN_LIST inline)
    continue()
  endif()
  # A file's section: right where that file defines it, and already named
  # where the file is not there.
  if(section MATCHES "\\.(cpp|h)$" AND (section IN_LIST files OR NOT EXISTS "${dir}/${section}"))
    continue()
  endif()
  if(files)
    list(JOIN files ", " elsewhere)
    kyr_finding("${header_name}" ${at} "${name} stands under ${section}, but ${elsewhere} defines it")
  elseif(section MATCHES "\\.(cpp|h)$")
    kyr_finding("${header_name}" ${at} "${name} stands under ${section}, which does not define it")
  endif()
endforeach()

list(LENGTH declared declared_count)
list(LENGTH sections section_count)
if(declared_count EQUAL 0 OR section_count EQUAL 0)
  message(FATAL_ERROR "${header}: read no sections or no declarations of ${class}: nothing was checked")
endif()
kyr_fail_on_findings("The map of ${header} is not true: " " findings")
message(STATUS "${declared_count} functions of ${class} in ${section_count} sections: each defined where its section says")
