/* A frame-hook library for the tests: inverts the first plane of 8-bit pictures, or fills it
 * with a value. Arguments: "set=N" fills with N, "log=FILE" appends what happens to FILE,
 * "fail" makes Configure fail. */
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "engine/chain/FrameHookAbi.h"

typedef struct {
  int value; /* -1: invert */
  char log[1024];
} HookContext;

static void Note(const HookContext* c, const char* text) {
  if (c->log[0] == '\0') return;
  FILE* f = fopen(c->log, "a");
  if (f == NULL) return;
  fputs(text, f);
  fclose(f);
}

int Configure(void** context, int argc, char* argv[]) {
  HookContext* c = calloc(1, sizeof(HookContext));
  if (c == NULL) return -1;
  c->value = -1;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "fail") == 0) {
      free(c);
      return 1;
    }
    if (strncmp(argv[i], "set=", 4) == 0) c->value = atoi(argv[i] + 4);
    if (strncmp(argv[i], "log=", 4) == 0) snprintf(c->log, sizeof(c->log), "%s", argv[i] + 4);
  }
  if (argv[argc] != NULL) return 2;
  char line[64];
  snprintf(line, sizeof(line), "configure %d\n", argc);
  Note(c, line);
  *context = c;
  return 0;
}

void Process(void* context, TFrameHookPicture* picture, int pixelFormat, int width, int height,
             int64_t pts) {
  (void)pixelFormat;
  const HookContext* c = context;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = picture->data[0] + (ptrdiff_t)y * picture->linesize[0];
    for (int x = 0; x < width; ++x) row[x] = (uint8_t)(c->value < 0 ? 255 - row[x] : c->value);
  }
  char line[64];
  snprintf(line, sizeof(line), "process %lld\n", (long long)pts);
  Note(c, line);
}

void Release(void* context) {
  Note(context, "release\n");
  free(context);
}
