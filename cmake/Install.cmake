# Installing the program where programs live (cmake --install) and its
# Debian package (cpack). The files beside the executables are in data/.
include(GNUInstallDirs)

set(MVQ_DATA ${PROJECT_SOURCE_DIR}/data)

# A file of the project compressed at build time as Debian keeps manual
# pages and changelogs (gzip -9n: no name or time stamp in it), made by the
# target <name>.
function(mvq_gzip name source packed)
  get_filename_component(folder ${packed} DIRECTORY)
  add_custom_command(OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${source} ${packed}
    DEPENDS ${source} VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${packed})
endfunction()

# An executable of the project: bin/ and its manual page data/man/<name>.1.
function(mvq_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(packed ${CMAKE_BINARY_DIR}/man/${target}.1.gz)
  mvq_gzip(${target}_manual ${MVQ_DATA}/man/${target}.1 ${packed})
  install(FILES ${packed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

# The maintainer of the Debian package: a placeholder at a reserved domain
# until the owners name theirs.
set(mvq_contact "MVQ40 Setup maintainers <mvq40-setup@example.org>")
set(MVQ_PACKAGE_CONTACT ${mvq_contact} CACHE STRING "Maintainer of the Debian package")
# A build tree configured before keeps the earlier placeholder, at a host
# that is no mail domain (localhost), in its cache: it gets the new one.
if(MVQ_PACKAGE_CONTACT STREQUAL "MVQ40 Setup maintainers <mvq40-setup@localhost>")
  set_property(CACHE MVQ_PACKAGE_CONTACT PROPERTY VALUE ${mvq_contact})
endif()
set(MVQ_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/mvq40-setup)
set(changelog ${CMAKE_BINARY_DIR}/doc/changelog)
configure_file(${MVQ_DATA}/changelog.in ${changelog} @ONLY)
mvq_gzip(mvq_changelog ${changelog} ${changelog}.gz)

mvq_install_program(mvq40-setup)
mvq_install_program(mvq40-cli)

# The menu entry, its icon in the hicolor theme and the AppStream metadata
# of the window program.
install(FILES ${MVQ_DATA}/mvq40-setup.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${MVQ_DATA}/org.mvq40.setup.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${MVQ_DATA}/icons/mvq40-setup.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${MVQ_DATA}/icons/${size}x${size}/mvq40-setup.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The demo (mvq40-setup --demo, window/Demo.h): the simulated programmer
# unit beside the program, where only the program looks for it (not on the
# PATH), and the settings its device starts with, beside it (not in
# share/mvq40-setup/, which an install into ~/.local would make the user's
# own folder of the program); the build tree keeps the same layout, so that
# its program finds them too.
install(TARGETS zqt52-sim RUNTIME DESTINATION lib/mvq40-setup)
install(FILES ${MVQ_DATA}/demo/device.DHX DESTINATION lib/mvq40-setup/demo)
configure_file(${MVQ_DATA}/demo/device.DHX ${CMAKE_BINARY_DIR}/lib/mvq40-setup/demo/device.DHX COPYONLY)

# The licence terms and the changelog, where Debian keeps them for the
# package; the changelog's entries are signed by the package's maintainer.
install(FILES ${MVQ_DATA}/copyright ${changelog}.gz DESTINATION ${MVQ_DOCDIR})

# Stripping (cpack, cmake --install --strip) also takes the sections .comment
# (the compiler's name) and .note out of each ELF file, as Debian's packaging
# tools do.
install(CODE "set(MVQ_STRIP \"${CMAKE_STRIP}\")")
install(CODE [[
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(installed IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
      set(file "$ENV{DESTDIR}${installed}")
      file(READ "${file}" magic LIMIT 4 HEX)
      if(magic STREQUAL "7f454c46")
        execute_process(COMMAND "${MVQ_STRIP}" --remove-section=.comment --remove-section=.note "${file}"
          COMMAND_ERROR_IS_FATAL ANY)
      endif()
    endforeach()
  endif()
]])

# The Debian package. Its run-time dependencies come from the libraries the
# binaries link (dpkg-shlibdeps), plus the fonts whose metrics the window
# and the printout are laid out for.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mvq40-setup)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${MVQ_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "set-up tool of the MVQ40 mains-protection device")
set(CPACK_PACKAGE_DESCRIPTION
  "MVQ40 Setup edits the settings of the MVQ40, a mains-protection device with
two output relays, reads them from the device and writes and verifies them
through the ZQT52 programmer unit on a serial port, keeps them as projects
and prints them as a one-page summary.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# CPack adds maintainer scripts that run ldconfig when a shared object lies
# under usr/lib; the one here is mvq40-cli's print module in a private
# folder that the dynamic linker never looks in. The script run after the
# package is made takes them out again.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebNoLdconfig.cmake)
include(CPack)
