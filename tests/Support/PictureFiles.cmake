# Picture files of every library format, made in code (tests and the fuzz seed corpus).
if(NOT TARGET BrellumPictureFiles)
  find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PICTURE_HEIF REQUIRED IMPORTED_TARGET libheif)
  find_package(GIF REQUIRED)
  find_package(JPEG REQUIRED)
  find_package(PNG REQUIRED)
  find_package(TIFF REQUIRED COMPONENTS CXX)
  find_package(ZLIB REQUIRED)
  pkg_check_modules(PICTURE_LCMS2 REQUIRED IMPORTED_TARGET lcms2)
  pkg_check_modules(PICTURE_WEBPMUX REQUIRED IMPORTED_TARGET libwebpmux)
  add_library(BrellumPictureFiles STATIC ${CMAKE_CURRENT_LIST_DIR}/PictureFiles.cpp ${CMAKE_CURRENT_LIST_DIR}/ProfiledPictures.cpp)
  target_include_directories(BrellumPictureFiles PUBLIC ${PROJECT_SOURCE_DIR})
  target_include_directories(BrellumPictureFiles SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  target_link_libraries(BrellumPictureFiles PRIVATE opencv_core opencv_imgproc opencv_imgcodecs PkgConfig::PICTURE_HEIF
                        GIF::GIF JPEG::JPEG PNG::PNG TIFF::CXX TIFF::TIFF ZLIB::ZLIB
                        PkgConfig::PICTURE_LCMS2 PkgConfig::PICTURE_WEBPMUX)
endif()
