# Install rules and packages (docs/install.md).
#
# A system installation (OSTREL_SYSTEM_INSTALL=ON: the .deb, or an install
# into /usr or ~/.local) lays the programs out as the desktop expects:
# bin/Ostrel and bin/OstrelUnReg, the desktop entry, the AppStream metadata,
# the icon in the hicolor theme, manual pages and the copyright file. A
# portable build installs one flat folder: the two programs, LICENSE and a
# read-me; Address.adr then lives in that folder. CPack makes a .deb of the
# first, a .tar.gz of the second on Linux and a .zip of it on Windows.

# The release these files describe; change it with the project's version.
set(OSTREL_RELEASE_DATE 2026-12-20)
set(OSTREL_RELEASE_DATE_RFC2822 "Sun, 20 Dec 2026 00:00:00 +0000")
set(OSTREL_HOMEPAGE https://github.com/ostrel/ostrel)
set(OSTREL_SCREENSHOT_URL https://raw.githubusercontent.com/ostrel/ostrel/main/docs/screenshot.png)
set(OSTREL_MAINTAINER "Ostrel maintainers <ostrel@users.noreply.github.com>")

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(generated ${PROJECT_BINARY_DIR}/packaging)

set(CPACK_PACKAGE_NAME ostrel)
set(CPACK_PACKAGE_VENDOR Tamsarin)
set(CPACK_PACKAGE_CONTACT "${OSTREL_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL ${OSTREL_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small address book for web addresses (Japanese interface)")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")

if(OSTREL_SYSTEM_INSTALL)
  include(GNUInstallDirs)
  set(OSTREL_INSTALLED_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}/Ostrel)
  install(TARGETS Ostrel OstrelUnReg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # A stripped install (cpack, cmake --install --strip) also drops the
  # compiler's notes, as Debian's own packages do.
  if(CMAKE_OBJCOPY)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        foreach(program Ostrel OstrelUnReg)
          execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
            \"\$ENV{DESTDIR}${CMAKE_INSTALL_FULL_BINDIR}/\${program}\" COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
      endif()")
  endif()

  configure_file(${packaging}/linux/ostrel.desktop.in ${generated}/${OSTREL_APP_ID}.desktop @ONLY)
  configure_file(${packaging}/linux/ostrel.metainfo.xml.in ${generated}/${OSTREL_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${generated}/${OSTREL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
  install(FILES ${generated}/${OSTREL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

  set(icons ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor)
  install(FILES ${OSTREL_ICON_SOURCE} DESTINATION ${icons}/scalable/apps RENAME ${OSTREL_APP_ID}.svg)
  foreach(size IN LISTS OSTREL_THEME_ICON_SIZES)
    install(FILES ${OSTREL_ICON_DIR}/ostrel-${size}.png DESTINATION ${icons}/${size}x${size}/apps
      RENAME ${OSTREL_APP_ID}.png)
  endforeach()

  # Manual pages and the changelog, compressed as Debian wants them (gzip
  # -n: no name or time inside, so the same sources give the same bytes).
  find_program(OSTREL_GZIP gzip REQUIRED)
  configure_file(${packaging}/linux/changelog.in ${generated}/changelog @ONLY)
  set(compressed)
  foreach(file ${packaging}/linux/Ostrel.1 ${packaging}/linux/OstrelUnReg.1 ${generated}/changelog)
    get_filename_component(name ${file} NAME)
    add_custom_command(OUTPUT ${generated}/gz/${name}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${file} ${generated}/gz/${name}
      COMMAND ${OSTREL_GZIP} -9nf ${generated}/gz/${name}
      DEPENDS ${file} VERBATIM)
    list(APPEND compressed ${generated}/gz/${name}.gz)
  endforeach()
  add_custom_target(ostrel_compressed_docs ALL DEPENDS ${compressed})
  install(FILES ${generated}/gz/Ostrel.1.gz ${generated}/gz/OstrelUnReg.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME})
  install(FILES ${packaging}/linux/copyright ${generated}/gz/changelog.gz DESTINATION ${docdir})

  # The .deb: no maintainer scripts, the system's triggers refresh the
  # desktop and icon caches.
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(CPACK_DEBIAN_PACKAGE_SECTION web)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk | fonts-japanese-gothic")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # The long description, in lines of at most 79 characters.
  string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Ostrel keeps web addresses in one list of name, URL, category and comment,"
    "shown in a compact panel without a title bar that floats beside other"
    "windows, optionally always on top. Its user interface is in Japanese."
    "A right click opens the menu to add, edit and delete entries, to set the"
    "browser and to export the list as a Netscape bookmark file or an Opera"
    "hotlist file; a double click opens an entry in the browser."
    "The entries live in ~/.local/share/Tamsarin/Address.adr, in the same format"
    "as on Windows.")
else()
  # One flat folder: the programs, the licence and a read-me.
  install(TARGETS Ostrel OstrelUnReg RUNTIME DESTINATION .)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  if(WIN32)
    # Windows' own line ends, and a byte order mark so that Notepad shows
    # the Japanese text as UTF-8 on every version.
    string(ASCII 239 187 191 bom)
    file(READ ${packaging}/windows/README.txt text)
    file(CONFIGURE OUTPUT ${generated}/README.txt CONTENT "${bom}${text}" @ONLY NEWLINE_STYLE CRLF)
    file(READ ${PROJECT_SOURCE_DIR}/LICENSE text)
    file(CONFIGURE OUTPUT ${generated}/LICENSE.txt CONTENT "${text}" @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${generated}/README.txt ${generated}/LICENSE.txt DESTINATION .)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME ostrel-${PROJECT_VERSION}-windows-x64)
  else()
    configure_file(${packaging}/portable/README.txt ${generated}/README.txt @ONLY)
    install(FILES ${generated}/README.txt ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
    set(CPACK_GENERATOR TGZ)
    set(CPACK_PACKAGE_FILE_NAME ostrel-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
  endif()
endif()

include(CPack)
