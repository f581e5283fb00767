# Makes the release archive: DL07.COM, FILE_ID.DIZ (plain ASCII, at most 10
# lines of at most 45 characters), DL07.NFO (code page 437, 80 columns) and
# LICENSE.TXT (the project's licence and the fonts' attribution, for the web
# page, which draws with their glyphs), all with DOS line ends, and
# dl07.html, the intro for a web browser. Refuses texts that break those
# limits.
#
#   cmake -DCOM=<DL07.COM> -DPAGE=<dl07.html> -DSOURCE_DIR=<this folder>
#         -DLICENSE_DIR=<holding LICENSE, LICENSE.fonts> -DOUT_DIR=<dir> -P make_release.cmake
cmake_minimum_required(VERSION 3.25)
set(stage ${OUT_DIR}/dl07_release)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage})

function(check_lines path max_lines max_width what)
  file(READ ${path} text)
  string(REGEX MATCHALL "\n" line_ends "${text}")
  list(LENGTH line_ends count)
  if(count GREATER max_lines)
    message(FATAL_ERROR "${what}: ${count} lines, at most ${max_lines} allowed")
  endif()
  file(STRINGS ${path} lines)
  foreach(line IN LISTS lines)
    string(LENGTH "${line}" width)
    if(width GREATER max_width)
      message(FATAL_ERROR "${what}: a line of ${width} columns, at most ${max_width} allowed: ${line}")
    endif()
  endforeach()
endfunction()

# DOS line ends for a text with Unix ones.
function(to_dos_lines in out)
  file(READ ${in} text)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${out} "${text}")
endfunction()

file(READ ${SOURCE_DIR}/FILE_ID.DIZ.txt diz HEX)
if(diz MATCHES "^([0-9a-f][0-9a-f])*[89a-f][0-9a-f]")
  message(FATAL_ERROR "FILE_ID.DIZ must be plain ASCII")
endif()
check_lines(${SOURCE_DIR}/FILE_ID.DIZ.txt 10 45 "FILE_ID.DIZ")
to_dos_lines(${SOURCE_DIR}/FILE_ID.DIZ.txt ${stage}/FILE_ID.DIZ)

# Widths are counted after conversion, one byte to a column.
execute_process(COMMAND iconv -f UTF-8 -t CP437 ${SOURCE_DIR}/DL07.NFO.txt
  OUTPUT_FILE ${stage}/DL07.NFO.437 RESULT_VARIABLE converted)
if(NOT converted EQUAL 0)
  message(FATAL_ERROR "DL07.NFO: not representable in code page 437")
endif()
check_lines(${stage}/DL07.NFO.437 1000 80 "DL07.NFO")
to_dos_lines(${stage}/DL07.NFO.437 ${stage}/DL07.NFO)
file(REMOVE ${stage}/DL07.NFO.437)

# The fonts' attribution is the first paragraph of LICENSE.fonts.
file(READ ${LICENSE_DIR}/LICENSE.fonts fonts_licence)
string(FIND "${fonts_licence}" "\n\n" paragraph_end)
string(SUBSTRING "${fonts_licence}" 0 ${paragraph_end} fonts_notice)
file(READ ${LICENSE_DIR}/LICENSE licence)
file(WRITE ${stage}/LICENSE.unix "${licence}\n${fonts_notice}\n")
file(READ ${stage}/LICENSE.unix licence HEX)
if(licence MATCHES "^([0-9a-f][0-9a-f])*[89a-f][0-9a-f]")
  message(FATAL_ERROR "LICENSE.TXT must be plain ASCII")
endif()
check_lines(${stage}/LICENSE.unix 1000 80 "LICENSE.TXT")
to_dos_lines(${stage}/LICENSE.unix ${stage}/LICENSE.TXT)

file(COPY ${COM} ${PAGE} DESTINATION ${stage})
file(REMOVE ${OUT_DIR}/dl07.zip)
execute_process(COMMAND zip -q -X -j ${OUT_DIR}/dl07.zip ${stage}/DL07.COM ${stage}/FILE_ID.DIZ ${stage}/DL07.NFO
                        ${stage}/LICENSE.TXT ${stage}/dl07.html
  RESULT_VARIABLE zipped)
if(NOT zipped EQUAL 0)
  message(FATAL_ERROR "zip failed")
endif()
message(STATUS "${OUT_DIR}/dl07.zip: DL07.COM, FILE_ID.DIZ, DL07.NFO, LICENSE.TXT, dl07.html")
