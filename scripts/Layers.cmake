# Reads the order of the source folders (layers.txt at the top of the tree):
# included by ui/CMakeLists.txt, which takes the user interface's folders
# from it, and by check-layers.cmake, which checks the includes against it.
#
# kyr_read_layers(<file>) sets, in the caller's scope:
#   KYR_LAYERS             the declared folders, from the bottom up
#   KYR_LAYER_MAY_USE_<f>  every folder f may use: f itself, those it names
#                          and whatever those may use
# A declaration that cannot be right (a line without a colon, a folder
# declared twice, a folder named before its own line) stops with an error
# naming the line, so an order written wrong is never taken as no order.
function(kyr_read_layers file)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file}: no such file")
  endif()
  # Comments and blank lines carry nothing; the others are "folder: uses".
  file(STRINGS "${file}" lines REGEX "^[ \t]*[^# \t]")
  set(layers)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[ \t]*([^: \t]+)[ \t]*:([^#]*)")
      message(FATAL_ERROR "${file}: \"${line}\" is not \"folder: folders it uses\"")
    endif()
    set(folder "${CMAKE_MATCH_1}")
    string(STRIP "${CMAKE_MATCH_2}" uses)
    if(uses STREQUAL "")
      set(uses)
    else()
      string(REGEX REPLACE "[ \t]+" ";" uses "${uses}")
    endif()
    if(folder IN_LIST layers)
      message(FATAL_ERROR "${file}: ${folder} is declared twice")
    endif()
    set(may_use "${folder}")
    foreach(used IN LISTS uses)
      if(NOT used IN_LIST layers)
        message(FATAL_ERROR "${file}: ${folder} uses ${used}, which is not declared above it")
      endif()
      list(APPEND may_use ${KYR_LAYER_MAY_USE_${used}})
    endforeach()
    list(REMOVE_DUPLICATES may_use)
    set(KYR_LAYER_MAY_USE_${folder} "${may_use}")
    set(KYR_LAYER_MAY_USE_${folder} "${may_use}" PARENT_SCOPE)
    list(APPEND layers "${folder}")
  endforeach()
  set(KYR_LAYERS "${layers}" PARENT_SCOPE)
endfunction()
