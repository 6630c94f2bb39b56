# CPack pre-build script: the trellis package's Depends, from dpkg-shlibdeps over its ELF files.
# CPack's own scan (CPACK_DEBIAN_PACKAGE_SHLIBDEPS) would also give the package postinst and postrm
# scripts that run ldconfig, for any shared object below /usr/lib. The program folder's libraries
# are private (loaded by their path with dlopen) and need no ldconfig, so for this package the scan
# is off and runs here instead.
set(staged "${CPACK_TEMPORARY_DIRECTORY}/trellis")
if(NOT IS_DIRECTORY "${staged}")
  return()
endif()

file(GLOB_RECURSE files LIST_DIRECTORIES false "${staged}/*")
set(binaries)
foreach(file IN LISTS files)
  if(NOT IS_SYMLINK "${file}")
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
      list(APPEND binaries "${file}")
    endif()
  endif()
endforeach()
if(NOT binaries)
  message(FATAL_ERROR "shlibdeps: the trellis package holds no ELF file")
endif()

# dpkg-shlibdeps wants a debian/control beside it, and DEBIAN/ to find the package root.
set(work "${CPACK_TEMPORARY_DIRECTORY}/shlibdeps")
file(MAKE_DIRECTORY "${work}/debian")
file(WRITE "${work}/debian/control" "")
file(MAKE_DIRECTORY "${staged}/DEBIAN")
execute_process(COMMAND dpkg-shlibdeps --ignore-missing-info -O ${binaries}
  WORKING_DIRECTORY "${work}"
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
file(REMOVE_RECURSE "${work}" "${staged}/DEBIAN")
if(NOT result EQUAL 0 OR NOT output MATCHES "shlibs:Depends=([^\n]*)")
  message(FATAL_ERROR "shlibdeps: dpkg-shlibdeps failed (${result}): ${errors}")
endif()
set(CPACK_DEBIAN_TRELLIS_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
