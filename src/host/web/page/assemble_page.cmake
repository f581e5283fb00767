# Puts dl07.html together: the template with the style, the script and the
# module (base64) inside, so that the page needs nothing else.
#   cmake -DMODULE=<dl07.wasm> -DPAGE_DIR=<this folder> -DOUT=<dl07.html> -P assemble_page.cmake
cmake_minimum_required(VERSION 3.25)

# Comment lines and indentation out: the page is shipped, not read.
function(read_compact path out)
  file(READ ${path} text)
  string(REGEX REPLACE "\n[ \t]*//[^\n]*" "" text "\n${text}")
  string(REGEX REPLACE "\n[ \t]+" "\n" text "${text}")
  string(REGEX REPLACE "^\n+" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND base64 -w 0 ${MODULE} OUTPUT_VARIABLE PAGE_MODULE RESULT_VARIABLE encoded)
if(NOT encoded EQUAL 0)
  message(FATAL_ERROR "base64 could not read ${MODULE}")
endif()
read_compact(${PAGE_DIR}/page.css PAGE_STYLE)
read_compact(${PAGE_DIR}/page.js PAGE_SCRIPT)
foreach(part PAGE_STYLE PAGE_SCRIPT)
  if("${${part}}" MATCHES "</script|@PAGE_")
    message(FATAL_ERROR "${part} holds text that would break the page")
  endif()
endforeach()
configure_file(${PAGE_DIR}/dl07.html.in ${OUT} @ONLY)
