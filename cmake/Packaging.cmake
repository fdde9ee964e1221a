# The manual pages, compressed as Debian installs them, and the Debian
# package made by CPack from the install rules:
#   cpack -G DEB --config build/CPackConfig.cmake   (or: cmake --build build --target package)
# makes ostravel_VERSION_amd64.deb with both programs, the menu entry, the
# icons, the samples under /usr/share/ostravel, the manual pages and the
# bash completion, its dependencies found by dpkg-shlibdeps.
include(GNUInstallDirs)

# ostravel_man_page(SOURCE TARGET): SOURCE gzipped (-9n: no name, no time,
# so the same page gives the same bytes) into the build folder's
# share/man/man1 and installed from there; TARGET makes SOURCE, if it is
# made by the build.
find_program(OSTRAVEL_GZIP gzip REQUIRED)
set(ostravel_man_pages "")
function(ostravel_man_page source)
  get_filename_component(name ${source} NAME)
  set(page ${CMAKE_BINARY_DIR}/share/man/man1/${name}.gz)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/man/man1
    COMMAND ${OSTRAVEL_GZIP} -9nc ${source} > ${page}
    DEPENDS ${source} ${ARGN}
    COMMENT "Compressing the manual page ${name}")
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(ostravel_man_pages ${ostravel_man_pages} ${page} PARENT_SCOPE)
endfunction()

if(TARGET ostravel-cli-docs-files)
  ostravel_man_page(${OSTRAVEL_CLI_MANUAL} ostravel-cli-docs-files)
endif()
if(TARGET ostravel)
  # The desktop program's page is written by hand; the build puts the
  # version in.
  configure_file(${CMAKE_SOURCE_DIR}/docs/man/ostravel.1 ${CMAKE_BINARY_DIR}/generated/man/ostravel.1 @ONLY)
  ostravel_man_page(${CMAKE_BINARY_DIR}/generated/man/ostravel.1)
endif()
add_custom_target(ostravel_man_pages ALL DEPENDS ${ostravel_man_pages})

# The Debian package, for a build on and for Linux. The project's version is
# the package's (1.3.1.1 makes ostravel_1.3.1.1_amd64.deb); it installs
# under /usr.
if(WIN32 OR CMAKE_CROSSCOMPILING)
  return()
endif()

# The package's documents: the copyright file and the changelog made from
# NEWS.md, gzipped as the manual pages are.
set(ostravel_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/ostravel)
set(ostravel_changelog_gz ${CMAKE_BINARY_DIR}/share/doc/ostravel/changelog.gz)
add_custom_command(OUTPUT ${ostravel_changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/doc/ostravel
  COMMAND ${OSTRAVEL_GZIP} -9nc ${CMAKE_BINARY_DIR}/generated/changelog > ${ostravel_changelog_gz}
  DEPENDS ${CMAKE_BINARY_DIR}/generated/changelog
  COMMENT "Compressing the changelog")
add_custom_target(ostravel_changelog ALL DEPENDS ${ostravel_changelog_gz})
install(FILES ${ostravel_changelog_gz} ${CMAKE_SOURCE_DIR}/docs/copyright DESTINATION ${ostravel_doc_dir})

set(CPACK_PACKAGE_NAME ostravel)
set(CPACK_PACKAGE_VENDOR "Ostravel")
set(CPACK_PACKAGE_CONTACT "${OSTRAVEL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tunnel scenery builder for Kavrondo roller-coaster tracks")
# The control file's long description, below the summary, in lines short
# enough for package managers to show as they are.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Ostravel draws a tunnel cross-section, sweeps it along every tunnelled"
  "segment of a Kavrondo track (.kvtrack) into a 3D Studio (.3ds) mesh, and"
  "writes the track back with the tunnel placed in its scenery."
  "."
  "The package holds the desktop program, ostravel, with a 3-D preview of"
  "the tunnel on its track, and the command-line tool, ostravel-cli, which"
  "builds, inspects and restores tracks from scripts, with sample tracks"
  "and tunnel shapes.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The preview draws with OpenGL through EGL or GLX; without a GPU Mesa's
# software renderer does it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libegl-mesa0, libgl1-mesa-dri")
include(CPack)
