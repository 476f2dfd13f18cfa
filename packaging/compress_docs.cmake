# Run by cpack on its staging tree before each package is made: manual
# pages and changelogs compressed as Debian keeps them (gzip -9n: the same
# bytes from every build). A plain install leaves them as written.
file(GLOB_RECURSE docs LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(f IN LISTS docs)
  if(f MATCHES "/share/man/man[1-9]/[^/]+\\.[1-9]$" OR f MATCHES "/share/doc/[^/]+/changelog$")
    execute_process(COMMAND gzip -9n ${f} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "gzip -9n ${f}: ${failed}")
    endif()
  endif()
endforeach()
