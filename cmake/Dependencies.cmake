# Third-party libraries. Each layer links the ones it uses (see CMakeLists.txt); library
# headers are SYSTEM so their warnings stay theirs.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
find_package(SQLite3 REQUIRED)
pkg_check_modules(AGG REQUIRED IMPORTED_TARGET libagg)
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(FRIBIDI REQUIRED IMPORTED_TARGET fribidi)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
# Barcode symbols: Debian's libzint ships no pkg-config file.
find_path(ZINT_INCLUDE_DIR zint.h REQUIRED)
find_library(ZINT_LIBRARY zint REQUIRED)
add_library(Zint::Zint UNKNOWN IMPORTED)
set_target_properties(Zint::Zint PROPERTIES IMPORTED_LOCATION ${ZINT_LIBRARY}
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${ZINT_INCLUDE_DIR})
# The PNG writer's checksums (libdeflate's are several times faster than zlib's).
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)

# Dropped formats are dropped from the link too: a build without them needs neither the
# headers nor the libraries.
set(VELLORA_OPTIONAL_RASTER_LIBS)
if(VELLORA_WITH_TIFF)
  find_package(TIFF REQUIRED)
  list(APPEND VELLORA_OPTIONAL_RASTER_LIBS TIFF::TIFF)
endif()
if(VELLORA_WITH_OPENJPEG)
  pkg_check_modules(OPENJP2 REQUIRED IMPORTED_TARGET libopenjp2)
  list(APPEND VELLORA_OPTIONAL_RASTER_LIBS PkgConfig::OPENJP2)
endif()

# The command line program is started over and over by scripts, and loading the shared
# libraries of every codec cost it more than drawing a small card. A target whose
# VELLORA_STATIC_LIBS property is on links the static archives of the libraries below
# where Debian ships them (with what their pkg-config files list for static links), so it
# maps a handful of shared libraries instead of twenty-seven; every other target keeps the
# shared ones. The layers name their libraries through VELLORA_LIB_<NAME>, which picks one
# or the other for the program being linked. The property is ALL for every library, or
# PRIVATE for those Qt does not load itself: the editor maps Qt's font and PNG libraries
# anyway, and a second, static copy of fontconfig would read its configuration twice.
# Sanitizer builds keep the shared runtime their interceptors expect.
if(VELLORA_SANITIZE)
  set(VELLORA_STATIC_CLI_DEFAULT OFF)
else()
  set(VELLORA_STATIC_CLI_DEFAULT ON)
endif()
option(VELLORA_STATIC_CLI "Link vellora-cli to the static archives of its libraries where available"
       ${VELLORA_STATIC_CLI_DEFAULT})
function(vellora_library var shared module)
  set(linked_by_qt ${ARGN})
  set(VELLORA_LIB_${var} ${shared} PARENT_SCOPE)
  if(NOT VELLORA_STATIC_CLI)
    return()
  endif()
  pkg_check_modules(VELLORA_PC_${var} QUIET ${module})
  if(NOT VELLORA_PC_${var}_FOUND)
    return()
  endif()
  set(items)
  foreach(name IN LISTS VELLORA_PC_${var}_STATIC_LIBRARIES)
    # The C library's parts stay shared (linked below).
    if(name MATCHES "^(c|m|dl|rt|pthread)$")
      continue()
    endif()
    find_library(VELLORA_ARCHIVE_${name} NAMES lib${name}.a HINTS ${VELLORA_PC_${var}_STATIC_LIBRARY_DIRS})
    if(VELLORA_ARCHIVE_${name})
      list(APPEND items ${VELLORA_ARCHIVE_${name}})
    else()
      list(APPEND items ${name})
    endif()
  endforeach()
  add_library(vellora_static_${var} INTERFACE)
  target_link_libraries(vellora_static_${var} INTERFACE ${items} Threads::Threads m)
  target_include_directories(vellora_static_${var} SYSTEM INTERFACE
    $<TARGET_PROPERTY:${shared},INTERFACE_INCLUDE_DIRECTORIES>)
  if(linked_by_qt)
    set(static_when "$<STREQUAL:$<TARGET_PROPERTY:VELLORA_STATIC_LIBS>,ALL>")
  else()
    set(static_when "$<IN_LIST:$<TARGET_PROPERTY:VELLORA_STATIC_LIBS>,ALL;PRIVATE>")
  endif()
  set(VELLORA_LIB_${var} "$<IF:${static_when},vellora_static_${var},${shared}>" PARENT_SCOPE)
endfunction()
vellora_library(ZLIB ZLIB::ZLIB zlib LINKED_BY_QT)
vellora_library(PNG PNG::PNG libpng LINKED_BY_QT)
vellora_library(JPEG JPEG::JPEG libjpeg)
vellora_library(GIF GIF::GIF libgif)
vellora_library(SQLITE SQLite::SQLite3 sqlite3)
vellora_library(PUGIXML PkgConfig::PUGIXML pugixml)
vellora_library(FREETYPE PkgConfig::FREETYPE freetype2 LINKED_BY_QT)
vellora_library(FONTCONFIG PkgConfig::FONTCONFIG fontconfig LINKED_BY_QT)
vellora_library(FRIBIDI PkgConfig::FRIBIDI fribidi)
vellora_library(LIBDEFLATE PkgConfig::LIBDEFLATE libdeflate)
set(VELLORA_OPTIONAL_RASTER_LIBS_CHOSEN)
if(VELLORA_WITH_TIFF)
  vellora_library(TIFF TIFF::TIFF libtiff-4)
  list(APPEND VELLORA_OPTIONAL_RASTER_LIBS_CHOSEN ${VELLORA_LIB_TIFF})
endif()
if(VELLORA_WITH_OPENJPEG)
  vellora_library(OPENJP2 PkgConfig::OPENJP2 libopenjp2)
  list(APPEND VELLORA_OPTIONAL_RASTER_LIBS_CHOSEN ${VELLORA_LIB_OPENJP2})
endif()
