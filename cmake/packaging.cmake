# Installing and packing linemend: `cmake --build build --target package`
# makes a Debian package and a .tar.gz on Linux, a ZIP for Windows.

set(LINEMEND_SUMMARY "Pairs the lines of a translation file with its original")
# The long description, in lines short enough for a package's control file.
set(LINEMEND_DESCRIPTION "linemend repairs a translation file whose comments and empty lines no
longer line up with the original's. It pairs the texts of the two files by
position and writes fixed.txt, each original line followed by its
translation. Both files are read the way Windows reads a text file, by
linemend itself, so the result is the same, byte for byte, on every system.")

set(CPACK_PACKAGE_NAME linemend)
set(CPACK_PACKAGE_VENDOR "The linemend developers")
set(CPACK_PACKAGE_CONTACT "The linemend developers <linemend@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${LINEMEND_SUMMARY}")
set(CPACK_PACKAGE_DESCRIPTION "${LINEMEND_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# Every packed file dated by SOURCE_DATE_EPOCH, taken from the last commit
# when the caller has not set it.
configure_file(cmake/package_date.cmake.in ${PROJECT_BINARY_DIR}/package_date.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/package_date.cmake)

if(WIN32)
  # The version resource Windows shows in the file's properties, and the
  # manifest that makes the program long-path aware.
  set(LINEMEND_MANIFEST ${PROJECT_BINARY_DIR}/linemend.exe.manifest)
  configure_file(packaging/linemend.exe.manifest.in ${LINEMEND_MANIFEST} @ONLY)
  configure_file(packaging/linemend.rc.in ${PROJECT_BINARY_DIR}/linemend.rc @ONLY)
  target_sources(linemend PRIVATE ${PROJECT_BINARY_DIR}/linemend.rc)
  if(MSVC)
    target_sources(linemend PRIVATE ${LINEMEND_MANIFEST})  # the linker embeds it
  else()
    set_property(SOURCE ${PROJECT_BINARY_DIR}/linemend.rc APPEND PROPERTY COMPILE_DEFINITIONS LINEMEND_EMBED_MANIFEST)
  endif()

  # README.txt for someone who only unzips the program: CR LF line ends.
  file(READ packaging/README.txt.in readme)
  string(CONFIGURE "${readme}" readme @ONLY)
  string(REPLACE "\n" "\r\n" readme "${readme}")
  file(WRITE ${PROJECT_BINARY_DIR}/README.txt "${readme}")

  install(TARGETS linemend RUNTIME DESTINATION .)
  install(FILES README.md ${PROJECT_BINARY_DIR}/README.txt LICENSE DESTINATION .)
  install(FILES examples/original.txt examples/translation.txt DESTINATION examples)
  set(CPACK_STRIP_FILES ON)  # the one strip of linemend.exe
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "linemend-${PROJECT_VERSION}-Windows-${CMAKE_SYSTEM_PROCESSOR}")

  # Reads the version resource and the manifest back through Windows itself:
  # `version_check path\to\linemend.exe` (not built by default).
  add_executable(version_check EXCLUDE_FROM_ALL packaging/version_check_win32.cpp)
  target_compile_definitions(version_check PRIVATE LINEMEND_VERSION="${PROJECT_VERSION}")
  target_link_libraries(version_check PRIVATE version)
  if(MINGW)
    target_link_options(version_check PRIVATE -static -municode)  # -municode: wmain
  endif()
else()
  include(GNUInstallDirs)
  # The manual page and the changelog, gzip'd at the most compression and
  # with no time stamp, as Debian's policy asks.
  configure_file(packaging/linemend.1.in ${PROJECT_BINARY_DIR}/packaging/linemend.1 @ONLY)
  configure_file(packaging/changelog ${PROJECT_BINARY_DIR}/packaging/changelog COPYONLY)
  find_program(LINEMEND_GZIP gzip REQUIRED)
  foreach(name linemend.1 changelog)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/${name}.gz
                       COMMAND ${LINEMEND_GZIP} -9 -n -k -f ${name}
                       WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/packaging
                       DEPENDS ${PROJECT_BINARY_DIR}/packaging/${name})
  endforeach()
  add_custom_target(packaging_files ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/linemend.1.gz
                                                ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/linemend.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

  install(TARGETS linemend RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The shipped binary stripped, in this one step: its symbols, and the
  # sections it does not need, the compiler's name and version and the plain
  # notes (the build ID and ABI notes stay).
  install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --strip-all --remove-section=.comment --remove-section=.note
                                        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/linemend\"
                                RESULT_VARIABLE failed)
                if(failed)
                  message(FATAL_ERROR \"objcopy could not strip the installed linemend\")
                endif()")
  install(FILES README.md packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES examples/original.txt examples/translation.txt DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_PACKAGE_FILE_NAME "linemend-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # linemend_VERSION_ARCH.deb
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # worked out by dpkg-shlibdeps
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)
