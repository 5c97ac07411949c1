/*
 * Takes the FLTK lock once per process, guarded by a static flag.
 */
#include "app/toolkit_lock.h"

#include <FL/Fl.H>

void lockToolkitOnce() {
  static bool locked = false;
  if (locked) return;
  Fl::lock();
  locked = true;
}
