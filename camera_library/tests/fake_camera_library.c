/* fake_camera_library.c - a library that looks like the camera library but
 * lacks one operation (ordinal FAKE_MISSING_ORDINAL), for the loader's tests. */
#include <stddef.h>

static int fake_operation(void) {
  return 0;
}

__attribute__((visibility("default"))) void *vexo_api_proc_by_ordinal(int ordinal) {
  if (ordinal == FAKE_MISSING_ORDINAL) return NULL;
  return (void *)&fake_operation;
}
