# Settings for one CPack generator at a time (CPACK_PROJECT_CONFIG_FILE): the
# installer cannot hold a top folder, and its name says what it is beside the
# portable zip of the same version.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()
