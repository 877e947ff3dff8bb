// Process-wide entry points of the media libraries, bound by name at run time.
// Each is null while its library is not bound; call them as qv::lib::av_log(...).
#pragma once

#include "MediaHeaders.h"
#include "entries/amrnb.inc"
#include "entries/avcodec.inc"
#include "entries/avdevice.inc"
#include "entries/avfilter.inc"
#include "entries/avformat.inc"
#include "entries/avutil.inc"
#include "entries/libc.inc"
#include "entries/sdl.inc"
#include "entries/swresample.inc"
#include "entries/swscale.inc"

namespace qv::lib {

#define QV_DECLARE_ENTRY(name) extern decltype(&::name) name;
QV_ENTRIES_AVCODEC(QV_DECLARE_ENTRY)
QV_ENTRIES_AVDEVICE(QV_DECLARE_ENTRY)
QV_ENTRIES_AVFILTER(QV_DECLARE_ENTRY)
QV_ENTRIES_AVFORMAT(QV_DECLARE_ENTRY)
QV_ENTRIES_AVUTIL(QV_DECLARE_ENTRY)
QV_ENTRIES_SWSCALE(QV_DECLARE_ENTRY)
QV_ENTRIES_SWRESAMPLE(QV_DECLARE_ENTRY)
QV_ENTRIES_LIBC(QV_DECLARE_ENTRY)
QV_ENTRIES_SDL(QV_DECLARE_ENTRY)
QV_ENTRIES_AMRNB(QV_DECLARE_ENTRY)
#undef QV_DECLARE_ENTRY

}  // namespace qv::lib
