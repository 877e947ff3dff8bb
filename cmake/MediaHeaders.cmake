# The media libraries are reached only through the run-time loader: we take their headers
# (types, constants, declarations for decltype) but never link them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(QV_FFMPEG_HEADERS REQUIRED
  libavcodec>=59 libavformat>=59 libavfilter>=8 libavutil>=57 libswscale>=6 libswresample>=4 libavdevice>=59)
pkg_check_modules(QV_SDL_HEADERS REQUIRED sdl2>=2.0)

add_library(qv_media_headers INTERFACE)
target_include_directories(qv_media_headers SYSTEM INTERFACE
  ${QV_FFMPEG_HEADERS_INCLUDE_DIRS} ${QV_SDL_HEADERS_INCLUDE_DIRS})
target_compile_definitions(qv_media_headers INTERFACE __STDC_CONSTANT_MACROS SDL_MAIN_HANDLED)
