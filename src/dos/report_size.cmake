# Prints the size of a .COM file after it is built, and warns when it has
# grown past its budget. Run with -DFILE=<path> -DLIMIT=<bytes>.
file(SIZE ${FILE} size)
get_filename_component(name ${FILE} NAME)
math(EXPR room "${LIMIT} - ${size}")
if(size GREATER LIMIT)
  message(WARNING "${name}: ${size} bytes, ${LIMIT} budgeted: ${room} bytes over")
else()
  message(STATUS "${name}: ${size} bytes (${room} of ${LIMIT} to spare)")
endif()
