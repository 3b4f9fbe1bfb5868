# What `cmake --install` copies. Two components, since they go to different
# places: "program" (the program and its window module, side by side: the
# program looks for the module, and writes its outputs, beside itself) goes
# to the install prefix, the program's folder; "desktop" (the desktop entry
# and the icon) goes to a data folder such as $XDG_DATA_HOME, given as the
# prefix of its own install. scripts/install does both.

install(TARGETS zarvik RUNTIME DESTINATION . COMPONENT program)
if(ZARVIK_WINDOW)
  install(TARGETS zarvik-window LIBRARY DESTINATION . COMPONENT program)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/res/zarvik.desktop DESTINATION applications COMPONENT desktop)
install(FILES ${PROJECT_SOURCE_DIR}/res/icon.svg DESTINATION icons/hicolor/scalable/apps RENAME zarvik.svg
        COMPONENT desktop)
install(FILES ${PROJECT_SOURCE_DIR}/res/icon.png DESTINATION icons/hicolor/32x32/apps RENAME zarvik.png
        COMPONENT desktop)
if(ZARVIK_WINDOW)
  install(DIRECTORY ${PROJECT_BINARY_DIR}/icons/hicolor DESTINATION icons COMPONENT desktop)
endif()

# A portable archive of the program's folder: `cpack -G TGZ` in the build folder.
set(CPACK_PACKAGE_NAME zarvik)
set(CPACK_PACKAGE_VENDOR Zarvik)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Joins video clips into one file beside the program")
set(CPACK_GENERATOR TGZ)
# Only the program's folder: the entry and icon belong to a user's data folder.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};program;/")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
