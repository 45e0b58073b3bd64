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
