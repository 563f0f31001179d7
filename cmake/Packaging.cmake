# Installation and the Debian package: the four programs, a desktop entry,
# an icon, the manual pages and the documents. `cpack -G DEB` in the build
# folder makes the .deb; its dependencies come from the shared-library scan
# plus what that scan cannot see: Qt's platform plugins, the
# Tahoma-compatible font, and the charting library of the campaign's page.
include(GNUInstallDirs)

set(BRUNSVOLL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/brunsvoll)

install(FILES packaging/brunsvoll.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/brunsvoll.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The README and the chapters it links, in docs/ beside it so that its
# links hold in the installed copy too.
install(FILES README.md DESTINATION ${BRUNSVOLL_DOC_DIR})
install(DIRECTORY docs/ DESTINATION ${BRUNSVOLL_DOC_DIR}/docs FILES_MATCHING PATTERN "*.md")

# Directories the installation creates are rwxr-xr-x whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The manual pages, made at build time: brunsvoll-batch's and
# brunsvoll-board's from their own --help and --version (so a page says what
# the program says), with the closing sections in packaging/*.h2m;
# brunsvoll's, a tour of the windows, from packaging/brunsvoll.1.scd. Pages
# and the changelog are compressed as Debian's tools do (gzip -9n: the
# highest level, and no name or time stamp inside). A further program's page
# is one more brunsvoll_help2man line and its packaging/PROGRAM.h2m; the
# package's tests render every page installed.
find_program(BRUNSVOLL_HELP2MAN help2man REQUIRED)
find_program(BRUNSVOLL_SCDOC scdoc REQUIRED)
find_program(BRUNSVOLL_GZIP gzip REQUIRED)
set(_man ${CMAKE_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${_man})

find_program(BRUNSVOLL_AWK awk REQUIRED)
set(_unbroken ${PROJECT_SOURCE_DIR}/cmake/unbroken_synopsis.awk)
function(brunsvoll_help2man program summary)
  set(include ${PROJECT_SOURCE_DIR}/packaging/${program}.h2m)
  # help2man's SYNOPSIS is the usage lines as they are: unbreakable blanks
  # keep each option with its value where a terminal wraps a long one.
  add_custom_command(
    OUTPUT ${_man}/${program}.1.gz
    COMMAND ${BRUNSVOLL_HELP2MAN} --no-info --name=${summary} --include=${include}
            --output=${_man}/${program}.1.help2man $<TARGET_FILE:${program}>
    COMMAND sh -c "\"$1\" -f \"$2\" \"$3\" >\"$4\"" sh ${BRUNSVOLL_AWK} ${_unbroken}
            ${_man}/${program}.1.help2man ${_man}/${program}.1
    COMMAND ${BRUNSVOLL_GZIP} -9nf ${_man}/${program}.1
    DEPENDS ${program} ${include} ${_unbroken}
    COMMENT "Manual page of ${program} from its --help"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY BRUNSVOLL_MANUAL_PAGES ${_man}/${program}.1.gz)
endfunction()
brunsvoll_help2man(brunsvoll-batch "run the Brunsvoll workbench headless from a script")
brunsvoll_help2man(brunsvoll-board "virtual target board on a pseudo-terminal")
brunsvoll_help2man(brunsvoll-sweep "regression campaign of the board's FFT over suites of frames")

configure_file(packaging/brunsvoll.1.scd ${_man}/brunsvoll.1.scd @ONLY)
add_custom_command(
  OUTPUT ${_man}/brunsvoll.1.gz
  COMMAND sh -c "\"$1\" <\"$2\" >\"$3\"" sh ${BRUNSVOLL_SCDOC} ${_man}/brunsvoll.1.scd
          ${_man}/brunsvoll.1
  COMMAND ${BRUNSVOLL_GZIP} -9nf ${_man}/brunsvoll.1
  DEPENDS ${_man}/brunsvoll.1.scd
  COMMENT "Manual page of brunsvoll"
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY BRUNSVOLL_MANUAL_PAGES ${_man}/brunsvoll.1.gz)
get_property(_pages GLOBAL PROPERTY BRUNSVOLL_MANUAL_PAGES)

# The package's changelog. Its newest entry names the version that the
# package gets: the project's version and the Debian revision after the dash.
set(_changelog ${PROJECT_SOURCE_DIR}/packaging/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_changelog})
file(STRINGS ${_changelog} _newest LIMIT_COUNT 1)
string(REPLACE "." "\\." _version_pattern "${PROJECT_VERSION}")
if(NOT _newest MATCHES "^brunsvoll \\(${_version_pattern}-([0-9]+)\\) ")
  message(FATAL_ERROR "packaging/changelog: the newest entry must be of version "
                      "${PROJECT_VERSION}-N (the project's version), not: ${_newest}")
endif()
set(BRUNSVOLL_DEBIAN_REVISION ${CMAKE_MATCH_1})
add_custom_command(
  OUTPUT ${_man}/changelog.Debian.gz
  COMMAND sh -c "\"$1\" -9nc <\"$2\" >\"$3\"" sh ${BRUNSVOLL_GZIP} ${_changelog}
          ${_man}/changelog.Debian.gz
  DEPENDS ${_changelog}
  VERBATIM)

add_custom_target(brunsvoll_package_docs ALL DEPENDS ${_pages} ${_man}/changelog.Debian.gz)
install(FILES ${_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/copyright ${_man}/changelog.Debian.gz DESTINATION ${BRUNSVOLL_DOC_DIR})
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME brunsvoll)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brunsvoll)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Brunsvoll")
set(CPACK_PACKAGE_CONTACT "Brunsvoll developers <dev@brunsvoll.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "serial-port workbench for a target board with a bit-exact FFT reference")
# Debian's form of the long description: lines of at most 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Brunsvoll is a desktop workbench for hardware engineers whose target board"
  "hangs on a serial port. It turns hex-text scripts into binary images and"
  "sends them to the board at 19200 baud, lists what the board sends back as a"
  "hex dump, and carries an FFT workbench whose reference numbers are"
  "reproducible to the digit: a test-signal synthesiser, a single-precision"
  "128-point FFT and IFFT with stage listings, an 18-bit integer butterfly, a"
  "twiddle table, an 8-point walk-through, a writer of test-vector scripts and"
  "a graph window."
  ""
  "The package also holds brunsvoll-batch, which runs the workbench headless"
  "from a script, brunsvoll-board, a virtual board on a pseudo-terminal to"
  "talk to without hardware, and brunsvoll-sweep, a regression campaign of the"
  "board's FFT over suites of frames on several boards at once, with a report"
  "for a CI server (JUnit XML) and for a person (a self-contained HTML page).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${BRUNSVOLL_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The campaign's report writes dygraphs (libjs-dygraphs) into its page.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-wine, libjs-dygraphs")
include(CPack)
