# Run by cpack after it has made the Debian package (CPACK_POST_BUILD_SCRIPTS),
# before it copies the package to its output folder. CPack writes a postinst
# and a postrm that run ldconfig whenever a shared object lies under usr/lib;
# the package's one shared object is mvq40-cli's print module in the private
# folder lib/mvq40-setup, which the dynamic linker never looks in. So the
# scripts are needless, and a postrm would keep the package's record (state
# "rc") after a remove. This takes the scripts that CPack wrote out of the
# package; scripts named in CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA are the
# project's own and stay.
set(own)
foreach(extra IN LISTS CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA)
  get_filename_component(name "${extra}" NAME)
  list(APPEND own "${name}")
endforeach()

foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/without-ldconfig")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  set(changed FALSE)
  foreach(script postinst postrm)
    if(EXISTS "${tree}/DEBIAN/${script}" AND NOT script IN_LIST own)
      file(REMOVE "${tree}/DEBIAN/${script}")
      set(changed TRUE)
    endif()
  endforeach()
  if(changed)
    execute_process(COMMAND dpkg-deb --root-owner-group --build "${tree}" "${deb}"
      OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()
