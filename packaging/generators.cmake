# Read by cpack for each generator: the Debian packages for Linux, the zip
# for DOS, each with its own components.
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_COMPONENTS_ALL dos)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_COMPONENTS_ALL linux sim)
endif()
