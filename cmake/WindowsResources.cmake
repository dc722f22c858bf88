# What Explorer, the firewall's prompt, the task manager and IT inventories read from a Windows
# program file, made the same way for every program: the version information (from the
# project's version, in German), the icon (rendered at build time from the program's SVG into
# one .ico of several sizes) and the application manifest (DPI awareness, long paths, the
# supported systems, no elevation). Both files come from one template each in
# packaging/windows/.
#
#   quv_windows_resources(TARGET DESCRIPTION "Quv4 ..." ICON packaging/icons/NAME.svg)
#
# Outside Windows builds it does nothing.

set(QUV_WINDOWS_RESOURCES_DIR "${CMAKE_CURRENT_LIST_DIR}/../packaging/windows")
# The sizes Windows picks from: 16-48 for lists and title bars at 100-200 %, 64 and 256 for
# Explorer's large views (256 stored as PNG, as Windows reads it since Vista).
set(QUV_WINDOWS_ICON_SIZES 16 20 24 32 40 48 64)

function(quv_windows_resources target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(ARG "" "DESCRIPTION;ICON" "" ${ARGN})
  if(NOT ARG_DESCRIPTION OR NOT ARG_ICON)
    message(FATAL_ERROR "quv_windows_resources(${target}): DESCRIPTION and ICON are needed")
  endif()
  find_program(QUV_RSVG_CONVERT rsvg-convert REQUIRED)
  find_program(QUV_ICOTOOL icotool REQUIRED)

  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}-resources")
  set(svg "${QUV_SOURCE_ROOT}/${ARG_ICON}")
  set(ico "${dir}/${target}.ico")
  set(render)
  set(pngs)
  foreach(size IN LISTS QUV_WINDOWS_ICON_SIZES ITEMS 256)
    list(APPEND render COMMAND "${QUV_RSVG_CONVERT}" -w ${size} -h ${size} -o "${dir}/${size}.png" "${svg}")
    if(size EQUAL 256)
      list(APPEND pngs "--raw=${dir}/${size}.png")
    else()
      list(APPEND pngs "${dir}/${size}.png")
    endif()
  endforeach()
  add_custom_command(OUTPUT "${ico}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}"
    ${render}
    COMMAND "${QUV_ICOTOOL}" -c -o "${ico}" ${pngs}
    DEPENDS "${svg}"
    COMMENT "Icon of ${target}.exe from ${ARG_ICON}"
    VERBATIM)

  # Windows wants four numbers; the project's version gives as many as it has.
  set(numbers)
  foreach(part IN ITEMS MAJOR MINOR PATCH TWEAK)
    if("${PROJECT_VERSION_${part}}" STREQUAL "")
      list(APPEND numbers 0)
    else()
      list(APPEND numbers ${PROJECT_VERSION_${part}})
    endif()
  endforeach()
  list(JOIN numbers "," QUV_RC_VERSION_COMMAS)
  list(JOIN numbers "." QUV_RC_VERSION_DOTS)
  set(QUV_RC_NAME "${target}")
  set(QUV_RC_FILE_NAME "${target}.exe")
  set(QUV_RC_DESCRIPTION "${ARG_DESCRIPTION}")
  set(QUV_RC_ICON "${ico}")
  set(QUV_RC_MANIFEST "${dir}/${target}.manifest")
  configure_file("${QUV_WINDOWS_RESOURCES_DIR}/program.manifest.in" "${QUV_RC_MANIFEST}" @ONLY)
  configure_file("${QUV_WINDOWS_RESOURCES_DIR}/program.rc.in" "${dir}/${target}.rc" @ONLY)

  target_sources(${target} PRIVATE "${dir}/${target}.rc")
  set_source_files_properties("${dir}/${target}.rc" PROPERTIES
    OBJECT_DEPENDS "${ico};${QUV_RC_MANIFEST}")
endfunction()
