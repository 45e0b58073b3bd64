# Third-party libraries of the core, gathered behind one interface target so every
# consumer links the same set. Library headers are SYSTEM so their warnings stay theirs.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
find_package(TIFF REQUIRED)
find_package(SQLite3 REQUIRED)
pkg_check_modules(AGG REQUIRED IMPORTED_TARGET libagg)
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
pkg_check_modules(OPENJP2 REQUIRED IMPORTED_TARGET libopenjp2)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(FRIBIDI REQUIRED IMPORTED_TARGET fribidi)

add_library(vellora_deps INTERFACE)
target_include_directories(vellora_deps SYSTEM INTERFACE ${AGG_INCLUDE_DIRS} ${FREETYPE_INCLUDE_DIRS})
target_link_libraries(vellora_deps INTERFACE
  PkgConfig::AGG PkgConfig::PUGIXML PkgConfig::OPENJP2
  PkgConfig::FREETYPE PkgConfig::FONTCONFIG PkgConfig::FRIBIDI
  ZLIB::ZLIB PNG::PNG JPEG::JPEG GIF::GIF TIFF::TIFF SQLite::SQLite3 Threads::Threads)
