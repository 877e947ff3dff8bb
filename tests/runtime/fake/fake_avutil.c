/* A stand-in libavutil that lacks av_log: every other entry of our list exists. */
#include "runtime/entries/avutil.inc"

#define QV_FAKE_ENTRY(name) void name(void);
#define QV_FAKE_BODY(name) \
  void name(void) {}
#define av_log qv_fake_absent_av_log
QV_ENTRIES_AVUTIL(QV_FAKE_ENTRY)
QV_ENTRIES_AVUTIL(QV_FAKE_BODY)
