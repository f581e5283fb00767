# Prints the size of a built file and fails the build when it has grown past
# its budget; the file is then removed, so that the next build cannot take it
# as done. Run with -DFILE=<path> -DLIMIT=<bytes, 0 for none>.
file(SIZE ${FILE} size)
get_filename_component(name ${FILE} NAME)
if(LIMIT EQUAL 0)
  message(STATUS "${name}: ${size} bytes")
elseif(size GREATER LIMIT)
  math(EXPR over "${size} - ${LIMIT}")
  file(REMOVE ${FILE})
  message(FATAL_ERROR "${name}: ${size} bytes, ${over} over its budget of ${LIMIT}")
else()
  math(EXPR room "${LIMIT} - ${size}")
  message(STATUS "${name}: ${size} bytes (${room} of its ${LIMIT} to spare)")
endif()
