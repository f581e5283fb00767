# Puts dl07.html together: the template with the style, the script's parts
# and the module inside, so that the page needs nothing else. The module goes in
# deflated (the page inflates it with the browser's DecompressionStream),
# as base64. A page past its budget of bytes is not written: the build fails.
#   cmake -DMODULE=<dl07.wasm> -DZOPFLI=<zopfli> -DPAGE_DIR=<this folder> -DOUT=<dl07.html>
#         -DBUDGET=<bytes> -P assemble_page.cmake
cmake_minimum_required(VERSION 3.25)

# Comments and indentation out: the page is shipped, not read. A comment
# after code follows its statement's semicolon.
function(read_compact path out)
  file(READ ${path} text)
  string(REGEX REPLACE "\n[ \t]*//[^\n]*" "" text "\n${text}")
  string(REGEX REPLACE ";[ \t]+//[^\n]*" ";" text "${text}")
  string(REGEX REPLACE "\n[ \t]+" "\n" text "${text}")
  string(REGEX REPLACE "^\n+" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Zopfli's deflate: some 7 % smaller than zlib's best, for a second of
# the build, and any inflater reads it.
set(deflated ${OUT}.module.deflate)
execute_process(COMMAND ${ZOPFLI} --deflate -c ${MODULE} OUTPUT_FILE ${deflated} RESULT_VARIABLE packed)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "zopfli could not deflate ${MODULE}")
endif()
execute_process(COMMAND base64 -w 0 ${deflated} OUTPUT_VARIABLE PAGE_MODULE RESULT_VARIABLE encoded)
file(REMOVE ${deflated})
if(NOT encoded EQUAL 0)
  message(FATAL_ERROR "base64 could not read the deflated ${MODULE}")
endif()
read_compact(${PAGE_DIR}/page.css PAGE_STYLE)
# The script's parts, each giving the rest one name, in one function's
# scope (dl07.html.in): what they give is there before page.js runs.
set(PAGE_SCRIPT "")
foreach(part module sound stage keys page)
  read_compact(${PAGE_DIR}/${part}.js text)
  string(APPEND PAGE_SCRIPT "${text}")
endforeach()
foreach(part PAGE_STYLE PAGE_SCRIPT)
  if("${${part}}" MATCHES "</script|@PAGE_")
    message(FATAL_ERROR "${part} holds text that would break the page")
  endif()
endforeach()
configure_file(${PAGE_DIR}/dl07.html.in ${OUT}.new @ONLY)
file(SIZE ${OUT}.new size)
file(SIZE ${MODULE} module_size)
get_filename_component(name ${OUT} NAME)
if(size GREATER BUDGET)
  math(EXPR over "${size} - ${BUDGET}")
  file(REMOVE ${OUT}.new ${OUT})
  message(FATAL_ERROR "${name}: ${size} bytes, ${over} over its budget of ${BUDGET}")
endif()
file(RENAME ${OUT}.new ${OUT})
math(EXPR room "${BUDGET} - ${size}")
message(STATUS "${name}: ${size} bytes (${room} of its ${BUDGET} to spare), the module ${module_size} bytes")
