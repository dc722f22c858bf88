# Installation and packaging of the Quv4 tools.
#
# Included at the end of the top-level CMakeLists.txt, after every program target exists.
#   cmake --install BUILD_DIR [--prefix DIR]  puts the programs in bin/ (and, on Linux, the
#                                             menu entries, icons and file types in share/)
#   cpack --config BUILD_DIR/CPackConfig.cmake  builds the Debian package (Linux) or a ZIP
#                                               of the installed tree (Windows)
# packaging/package.sh does the whole Release build and package in one go.

include(GNUInstallDirs)

set(QUV_PACKAGING_DIR "${CMAKE_CURRENT_LIST_DIR}")

# The three desktop tools and the headless device stand-in (the latter is left out where it
# is not built, e.g. on Windows).
set(QUV_INSTALLED_PROGRAMS)
foreach(_quv_program IN ITEMS terrava quvflash quvdirect quvsim)
  if(TARGET ${_quv_program})
    list(APPEND QUV_INSTALLED_PROGRAMS ${_quv_program})
  endif()
endforeach()

install(TARGETS ${QUV_INSTALLED_PROGRAMS}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# ---------------------------------------------------------------------------------------------
# Linux desktops: menu entries, icons and the two file types.
# ---------------------------------------------------------------------------------------------
if(UNIX AND NOT APPLE)
  install(FILES
      "${QUV_PACKAGING_DIR}/linux/terrava.desktop"
      "${QUV_PACKAGING_DIR}/linux/quvflash.desktop"
      "${QUV_PACKAGING_DIR}/linux/quvdirect.desktop"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

  install(FILES
      "${QUV_PACKAGING_DIR}/icons/quv4-terrava.svg"
      "${QUV_PACKAGING_DIR}/icons/quv4-quvflash.svg"
      "${QUV_PACKAGING_DIR}/icons/quv4-quvdirect.svg"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

  # Named after the file types, as the desktops look them up.
  install(FILES
      "${QUV_PACKAGING_DIR}/icons/application-x-quv4-config.svg"
      "${QUV_PACKAGING_DIR}/icons/application-x-quv4-firmware.svg"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes)

  install(FILES "${QUV_PACKAGING_DIR}/linux/quv4-tools.xml"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
endif()

# ---------------------------------------------------------------------------------------------
# Linux: manual pages, software-centre descriptions, the package's history and copyright.
# ---------------------------------------------------------------------------------------------
set(QUV_PACKAGE_MAINTAINER "Quv4 Tools Team <quv4-tools@example.org>"
  CACHE STRING "Maintainer written into the package (\"Name <address>\")")
set(QUV_PACKAGE_RELEASE "1" CACHE STRING "Debian revision of the package (the part after the dash)")
set(QUV_PACKAGE_VERSION "${PROJECT_VERSION}-${QUV_PACKAGE_RELEASE}")
set(QUV_PACKAGE_NAME "quv4-tools")
set(QUV_PACKAGE_VENDOR "${QUV_VENDOR}")

# Not in sanitizer builds: the manual pages are written by running the built programs,
# which there would stop the build on the first report of a leak in Qt's start-up.
if(UNIX AND NOT APPLE AND NOT QUV_SANITIZE)
  include(${QUV_PACKAGING_DIR}/linux/Documentation.cmake)
endif()

# ---------------------------------------------------------------------------------------------
# Windows: the installed bin/ folder is made to run on its own — the compiler runtime and,
# when windeployqt is found, the Qt libraries and plugins next to the programs.
# ---------------------------------------------------------------------------------------------
if(WIN32)
  set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION ${CMAKE_INSTALL_BINDIR})
  include(InstallRequiredSystemLibraries)

  option(QUV_DEPLOY_QT "On install, copy the Qt runtime next to the programs with windeployqt" ON)
  if(QUV_DEPLOY_QT)
    set(_quv_qt_bin_hint)
    if(QT6_INSTALL_PREFIX)
      set(_quv_qt_bin_hint HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}")
    endif()
    find_program(QUV_WINDEPLOYQT windeployqt ${_quv_qt_bin_hint})
    if(QUV_WINDEPLOYQT)
      set(_quv_deploy_exes)
      foreach(_quv_program IN ITEMS terrava quvflash quvdirect)
        if(TARGET ${_quv_program})
          string(APPEND _quv_deploy_exes
            " \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${_quv_program}>\"")
        endif()
      endforeach()
      # Qt's German texts go into a translations folder beside the programs, where they look first.
      install(CODE "
        message(STATUS \"windeployqt: Qt runtime into \${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
        execute_process(
          COMMAND \"${QUV_WINDEPLOYQT}\" --translations de --no-compiler-runtime
                  --dir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\" ${_quv_deploy_exes}
          COMMAND_ERROR_IS_FATAL ANY)
        ")
    else()
      message(STATUS "windeployqt not found: run it by hand on the installed programs")
    endif()
  endif()
endif()

# ---------------------------------------------------------------------------------------------
# CPack: a Debian package on Linux, a ZIP of the installed tree elsewhere.
# ---------------------------------------------------------------------------------------------
set(CPACK_PACKAGE_NAME "${QUV_PACKAGE_NAME}")
set(CPACK_PACKAGE_VENDOR "${QUV_PACKAGE_VENDOR}")
set(CPACK_PACKAGE_CONTACT "${QUV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${CMAKE_PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quv4 configuration, firmware update and direct control tools")
# Lines after the first are kept as written; the closing newline keeps the last one's indent.
set(CPACK_PACKAGE_DESCRIPTION
"Desktop tools for installers and service technicians working with the Quv4
network audio power device (four channels and a master level, driven from
a KNX bus):
 - terrava (Quv4 Konfiguration): finds devices on the network, edits,
   uploads, downloads, saves and opens device configurations (*.quv);
 - quvflash (Quv4 Firmware-Update): checks a firmware file (*.fir) and
   carries it to a device;
 - quvdirect (Quv4 Direktsteuerung): sends text commands to a device,
   with a sweep test;
 - quvsim: a headless stand-in for a device, for trying the tools out.
")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Quv4")
set(CPACK_STRIP_FILES ON)

if(UNIX AND NOT APPLE)
  set(CPACK_GENERATOR "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
  set(CPACK_DEBIAN_PACKAGE_NAME "${CPACK_PACKAGE_NAME}")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUV_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_RELEASE "${QUV_PACKAGE_RELEASE}")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION "electronics")
  set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
  # The library dependencies are read from the programs by dpkg-shlibdeps (package dpkg-dev).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Qt's display plugins (X11/xcb, offscreen) come with libqt6gui6 on Debian 12, which the
  # computed list already holds. Qt's own texts in German (qtbase_de), which the programs
  # load at start, are no library: that dependency is named here.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
else()
  set(CPACK_GENERATOR "ZIP")
endif()

include(CPack)
