/* Asks a window to close the way a window manager does: a WM_DELETE_WINDOW
 * client message. (Destroying the window, as `xdotool windowclose` does,
 * would skip the program's own close handling.)
 * Usage: vt_wm_close WINDOW_ID   (decimal or 0x hex, as xdotool prints it) */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

static int failed;

/* X errors come back asynchronously; a vanished window must not end the
 * helper inside Xlib's default handler with no word about which window. */
static int noteError(Display* display, XErrorEvent* error) {
  (void)display;
  (void)error;
  failed = 1;
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s WINDOW_ID\n", argv[0]);
    return 2;
  }
  char* end = NULL;
  const unsigned long id = strtoul(argv[1], &end, 0);
  if (*argv[1] == '\0' || *end != '\0' || id == 0) {
    fprintf(stderr, "%s: bad window id '%s'\n", argv[0], argv[1]);
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "%s: cannot open display\n", argv[0]);
    return 1;
  }
  XSetErrorHandler(noteError);
  XEvent event = {0};
  event.xclient.type = ClientMessage;
  event.xclient.window = (Window)id;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, (Window)id, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  if (!sent || failed) {
    fprintf(stderr, "%s: could not send to window %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
