# Conventions of every build of this tree (the product, and the fuzzers' own build).

# Every byte and character conversion is written out where it happens.
add_compile_definitions(
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_KEYWORDS
  QT_NO_URL_CAST_FROM_STRING
  QT_USE_QSTRINGBUILDER
)

# Every include names its header by its path from the repository root
# ("devicelink/Endpoint.h"), so two headers of one name can never be confused.
get_filename_component(QUV_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
include_directories(${QUV_SOURCE_ROOT})

# Who makes the tools, as the programs, their Windows version information and the packages
# name it.
set(QUV_VENDOR "Quv4 Tools Team")
set(QUV_COPYRIGHT_YEAR 2026)
set(QUV_PRODUCT_NAME "Quv4-Werkzeuge")

# quv_windows_resources(): version information, icon and manifest of each Windows program.
include(${CMAKE_CURRENT_LIST_DIR}/WindowsResources.cmake)
