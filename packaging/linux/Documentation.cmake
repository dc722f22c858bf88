# Manual pages, software-centre descriptions (AppStream), the package's history and its
# copyright file, for Linux. Included by packaging/Packaging.cmake.
#
# The manual page of quvctl is written at build time from its command table, as its --help
# is, and quvsim's by help2man from its --help, so that page and help never differ; the
# pages of the three windows are written by hand (man/*.1.in). The newest entry of ./changelog
# gives the date the pages and descriptions carry, and must name the package's version.

set(_quv_linux "${CMAKE_CURRENT_LIST_DIR}")
set(_quv_doc_out "${PROJECT_BINARY_DIR}/package-doc")
set(QUV_APPSTREAM_PREFIX "org.example.quv4"
  CACHE STRING "Reverse-DNS prefix of the AppStream component ids (PREFIX.terrava ...)")

# --- The newest changelog entry: version and date -------------------------------------------
file(STRINGS "${_quv_linux}/changelog" _quv_heads REGEX "^${QUV_PACKAGE_NAME} \\(")
file(STRINGS "${_quv_linux}/changelog" _quv_trailers REGEX "^ -- .*  [A-Z][a-z][a-z], ")
list(GET _quv_heads 0 _quv_head)
list(GET _quv_trailers 0 _quv_trailer)
string(REGEX REPLACE "^[^(]*\\(([^)]*)\\).*$" "\\1" _quv_changelog_version "${_quv_head}")
if(NOT _quv_changelog_version STREQUAL QUV_PACKAGE_VERSION)
  message(FATAL_ERROR "packaging/linux/changelog: the newest entry is ${_quv_changelog_version}, "
    "the package is ${QUV_PACKAGE_VERSION}: add an entry for this version")
endif()
if(NOT _quv_trailer MATCHES ", ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/linux/changelog: no date in '${_quv_trailer}'")
endif()
set(_quv_day "${CMAKE_MATCH_1}")
set(_quv_year "${CMAKE_MATCH_3}")
set(_quv_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND _quv_months "${CMAKE_MATCH_2}" _quv_month)
if(_quv_month LESS 0)
  message(FATAL_ERROR "packaging/linux/changelog: unknown month in '${_quv_trailer}'")
endif()
math(EXPR _quv_month "${_quv_month} + 1")
string(LENGTH "${_quv_day}" _quv_len)
if(_quv_len EQUAL 1)
  set(_quv_day "0${_quv_day}")
endif()
if(_quv_month LESS 10)
  set(_quv_month "0${_quv_month}")
endif()
set(QUV_RELEASE_DATE "${_quv_year}-${_quv_month}-${_quv_day}")

set(_quv_man_pages)
find_program(QUV_GZIP gzip REQUIRED)

# Compresses FILE to FILE.gz as Debian wants it (best compression, no name or time stamp).
function(_quv_gzip file)
  add_custom_command(OUTPUT "${file}.gz"
    COMMAND "${QUV_GZIP}" -9nkf "${file}"
    DEPENDS "${file}" ${ARGN}
    VERBATIM)
endfunction()

# --- Manual pages -------------------------------------------------------------------------
foreach(_quv_page IN ITEMS terrava quvflash quvdirect)
  configure_file("${_quv_linux}/man/${_quv_page}.1.in" "${_quv_doc_out}/man/${_quv_page}.1" @ONLY)
  _quv_gzip("${_quv_doc_out}/man/${_quv_page}.1")
  list(APPEND _quv_man_pages "${_quv_doc_out}/man/${_quv_page}.1.gz")
endforeach()

# quvctl's page is written from its command table, as its --help is; quvsim's by Debian's
# help2man from its --help.
if(TARGET quvctl_manual_page)
  set(_quv_page "${_quv_doc_out}/man/quvctl.1")
  add_custom_command(OUTPUT "${_quv_page}"
    COMMAND quvctl_manual_page "${PROJECT_VERSION}" "${QUV_RELEASE_DATE}" "${_quv_page}"
    DEPENDS quvctl_manual_page
    COMMENT "Manual page of quvctl from its command table"
    VERBATIM)
  _quv_gzip("${_quv_page}")
  list(APPEND _quv_man_pages "${_quv_page}.gz")
endif()
if(TARGET quvsim)
  find_program(QUV_HELP2MAN help2man REQUIRED)
  # help2man dates the page by SOURCE_DATE_EPOCH: the changelog's date, as the other pages.
  execute_process(COMMAND date -u -d "${QUV_RELEASE_DATE}" +%s
    OUTPUT_VARIABLE _quv_release_epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(_quv_page "${_quv_doc_out}/man/quvsim.1")
  # quvsim runs for its --help in a network namespace of its own where the system allows
  # one (it sends nothing for --help, but a build never gives it a network to send to).
  add_custom_command(OUTPUT "${_quv_page}"
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 SOURCE_DATE_EPOCH=${_quv_release_epoch}
            sh "${_quv_linux}/without-network.sh" "${QUV_HELP2MAN}" --no-info --no-discard-stderr --section 1
            --manual "Quv4 tools" --source "quv4-tools"
            --name "stand-in for Quv4 devices on the network, for trying the tools without hardware"
            --version-string "${PROJECT_VERSION}" --include "${_quv_linux}/man/quvsim.h2m"
            --output "${_quv_page}" "$<TARGET_FILE:quvsim>"
    DEPENDS quvsim "${_quv_linux}/man/quvsim.h2m" "${_quv_linux}/without-network.sh"
    COMMENT "Manual page of quvsim from its --help"
    VERBATIM)
  _quv_gzip("${_quv_page}")
  list(APPEND _quv_man_pages "${_quv_page}.gz")
endif()

install(FILES ${_quv_man_pages} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# --- Software-centre descriptions ---------------------------------------------------------
foreach(_quv_window IN ITEMS terrava quvflash quvdirect)
  set(_quv_metainfo "${_quv_doc_out}/metainfo/${QUV_APPSTREAM_PREFIX}.${_quv_window}.metainfo.xml")
  configure_file("${_quv_linux}/${_quv_window}.metainfo.xml.in" "${_quv_metainfo}" @ONLY)
  install(FILES "${_quv_metainfo}" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
endforeach()

# --- History and copyright ----------------------------------------------------------------
configure_file("${_quv_linux}/changelog" "${_quv_doc_out}/changelog.Debian" COPYONLY)
_quv_gzip("${_quv_doc_out}/changelog.Debian")

install(FILES "${_quv_doc_out}/changelog.Debian.gz" "${_quv_linux}/copyright"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${QUV_PACKAGE_NAME}")

# Lintian's notes on what it reports that does not apply to a package made outside Debian.
install(FILES "${_quv_linux}/lintian/${QUV_PACKAGE_NAME}"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides")

add_custom_target(quv_package_doc ALL DEPENDS ${_quv_man_pages} "${_quv_doc_out}/changelog.Debian.gz")
