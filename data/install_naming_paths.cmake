# Run by `cmake --install` for dl07_install_naming_paths (CMakeLists.txt):
# TEMPLATE written for the prefix it is installed under, then installed as
# NAME in DESTINATION. The template may name @DL07_EXEC@ (dl07, as a
# desktop entry's Exec starts it), @DL07_ROFF_GAMES_DATADIR@ (where
# DL07.COM is, for a man page) and @PROJECT_VERSION@.
#   TEMPLATE NAME DESTINATION STAGING_DIR BINDIR GAMES_DATADIR PROJECT_VERSION
foreach(dir BINDIR GAMES_DATADIR DESTINATION)
  cmake_path(ABSOLUTE_PATH ${dir} BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE OUTPUT_VARIABLE full_${dir})
endforeach()
# Exec's program by its path, so that the entry starts it even where PATH
# does not hold the folder yet (~/.local/bin until the next login). Quoted
# where the path holds a character that Exec reserves, with a backslash
# before " ` $ and \ inside the quotes, and every backslash then doubled as
# a desktop entry's strings have it; % is doubled as Exec asks.
set(DL07_EXEC "${full_BINDIR}/dl07")
string(REPLACE "%" "%%" DL07_EXEC "${DL07_EXEC}")
if(DL07_EXEC MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" DL07_EXEC "${DL07_EXEC}")
  string(REPLACE "\\" "\\\\" DL07_EXEC "${DL07_EXEC}")
  set(DL07_EXEC "\"${DL07_EXEC}\"")
endif()
# In roff, hyphens as minus signs, which copy as they read, spaces that
# neither part nor stretch, and a place to break the line after each
# slash, as a long prefix needs.
string(REPLACE "\\" "\\e" DL07_ROFF_GAMES_DATADIR "${full_GAMES_DATADIR}")
string(REPLACE "-" "\\-" DL07_ROFF_GAMES_DATADIR "${DL07_ROFF_GAMES_DATADIR}")
string(REPLACE " " "\\ " DL07_ROFF_GAMES_DATADIR "${DL07_ROFF_GAMES_DATADIR}")
string(REPLACE "/" "/\\:" DL07_ROFF_GAMES_DATADIR "${DL07_ROFF_GAMES_DATADIR}")
# Apart for each prefix and DESTDIR, as two installs from one build may run
# at once.
string(SHA1 apart "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
set(staged "${STAGING_DIR}/${apart}/${NAME}")
configure_file("${TEMPLATE}" "${staged}" @ONLY)
file(INSTALL DESTINATION "${full_DESTINATION}" TYPE FILE FILES "${staged}")
