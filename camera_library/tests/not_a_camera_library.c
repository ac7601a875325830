/* not_a_camera_library.c - a shared library without the camera library's
 * entry, for the loader's tests. */
__attribute__((visibility("default"))) int something_else(void) {
  return 42;
}
