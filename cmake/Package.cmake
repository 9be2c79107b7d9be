# The release archive: `cmake --build build --target package` makes
# palquin-<version>-linux-<arch>.tar.gz, one folder holding what
# `cmake --install` lays out: unpacked anywhere of the user's, it is the
# program's own folder, with date.ini made beside the program.
set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_NAME palquin)
set(CPACK_PACKAGE_VENDOR "the Palquin developers")
string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" palquin_platform_name)
set(CPACK_PACKAGE_FILE_NAME "palquin-${PROJECT_VERSION}-${palquin_platform_name}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The archive's menu entry is written anew before packing (PortableEntry.cmake).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PortableEntry.cmake)
set(CPACK_PALQUIN_DESKTOP_TEMPLATE ${PALQUIN_DESKTOP_TEMPLATE})
set(CPACK_PALQUIN_DESKTOP_FILE ${CMAKE_INSTALL_DATADIR}/applications/palquin.desktop)
include(CPack)
