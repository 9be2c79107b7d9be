# Run by CPack on the archive's folder before it is packed. The install
# wrote the menu entry for the folder it staged into, a path of the build
# machine; an archive is unpacked anywhere, so its entry names the program
# and its icon by name, as the entry of a program on the PATH does, and
# `palquin --install-desktop` writes the user's entry for where it is.
set(PALQUIN_DESKTOP_EXEC palquin)
set(PALQUIN_DESKTOP_ICON palquin)
configure_file("${CPACK_PALQUIN_DESKTOP_TEMPLATE}"
               "${CPACK_TEMPORARY_DIRECTORY}/${CPACK_PALQUIN_DESKTOP_FILE}" @ONLY)
