# What `cmake --install` copies, and the packages CPack makes of it.
#
# Linux: two components, since they go to different places: "program" (the
# program and its window module, side by side: the program looks for the
# module, and writes its outputs, beside itself) goes to the install prefix,
# the program's folder; "desktop" (the desktop entry and the icon) goes to a
# data folder such as $XDG_DATA_HOME, given as the prefix of its own install.
# scripts/install does both.
#
# Windows: "program" is zarvik.exe, its console companion zarvik.com and a
# short read-me, the same in the installer and in the portable zip.
# scripts/package makes every package.

install(TARGETS zarvik RUNTIME DESTINATION . COMPONENT program)
if(WIN32)
  install(TARGETS zarvik_console RUNTIME DESTINATION . COMPONENT program)
  install(FILES ${PROJECT_SOURCE_DIR}/res/windows-readme.txt DESTINATION . RENAME README.txt COMPONENT program)
endif()
if(ZARVIK_WINDOW)
  install(TARGETS zarvik-window LIBRARY DESTINATION . COMPONENT program)
endif()

if(NOT WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/res/zarvik.desktop DESTINATION applications COMPONENT desktop)
  install(FILES ${PROJECT_SOURCE_DIR}/res/icon.svg DESTINATION icons/hicolor/scalable/apps RENAME zarvik.svg
          COMPONENT desktop)
  install(FILES ${PROJECT_SOURCE_DIR}/res/icon.png DESTINATION icons/hicolor/32x32/apps RENAME zarvik.png
          COMPONENT desktop)
endif()
if(ZARVIK_WINDOW)
  install(DIRECTORY ${PROJECT_BINARY_DIR}/icons/hicolor DESTINATION icons COMPONENT desktop)
endif()

set(CPACK_PACKAGE_NAME zarvik)
set(CPACK_PACKAGE_VENDOR Zarvik)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Joins video clips into one file beside the program")
# Only the program's folder: the entry and icon belong to a user's data folder.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};program;/")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# What ships carries no debug information (about a fifth of the size).
set(CPACK_STRIP_FILES ON)
if(WIN32)
  # `cpack` in the Windows build: the installer (NSIS, from cmake/nsis/) and a
  # portable zip of the program's folder.
  set(CPACK_GENERATOR NSIS ZIP)
  list(APPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake/nsis)
  set(CPACK_NSIS_DISPLAY_NAME Zarvik)
  # One uninstall entry whatever the version, so that a new one replaces it.
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Zarvik)
  set(CPACK_NSIS_MUI_ICON ${PROJECT_BINARY_DIR}/src/front/windows/icon.ico)
  set(CPACK_NSIS_MUI_UNIICON ${PROJECT_BINARY_DIR}/src/front/windows/icon.ico)
  set(CPACK_ZARVIK_VERSION_QUAD ${ZARVIK_VERSION_QUAD})
  set(CPACK_ZARVIK_COPYRIGHT ${ZARVIK_COPYRIGHT})
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_options.cmake)
else()
  # A portable archive of the program's folder: `cpack` in the build folder.
  set(CPACK_GENERATOR TGZ)
endif()
include(CPack)
