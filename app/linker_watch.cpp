#include "app/linker_watch.h"

#include <FL/Fl.H>

#include "app/main_window.h"
#include "app/shutdown.h"
#include "cart/cart_report.h"
#include "link/connection.h"
#include "link/log.h"
#include "link/plug_events.h"

namespace {
constexpr double CHECK_INTERVAL_S = 1.0;

bool linkerHere = false;  // a linker was on the bus at the latest check

void drawNow() { Fl::check(); }

// A fresh context for the new device: a library whose hot-plug events never
// come would not list it in the old one.
void arrive() {
  closeLinker();
  connectLinker();
  watchPlugEvents();  // where the system has none, the looks at the bus suffice
  linkerHere = true;
}

void leave() {
  dropLinker();
  operations_group->deactivate();
  printWindow("Linker unplugged. Waiting for it..");
  linkerHere = false;
}

// The bus is looked at even where events are promised, since they may never
// come: a departure missed would leave the buttons live on a linker that is
// gone, and its return unseen.
bool arrived(PlugEvent event) { return event == PlugEvent::Arrived || linkerOnBus(); }
bool left(PlugEvent event) { return event == PlugEvent::Left || !linkerOnBus(); }

void onTimer(void*) {
  checkLinkerPlug();
  Fl::repeat_timeout(CHECK_INTERVAL_S, onTimer);
}
}  // namespace

void connectLinker() {
  if (openLinker(drawNow)) {
    operations_group->activate();
    showCartInfo();  // the log shows the inserted cartridge
  } else if (printChecksIfNoLinker()) {
    // The watch below picks it up; the greyed buttons alone do not say so.
    printWindow("Waiting for the linker to be plugged in...");
  }
}

void watchLinker() {
  watchPlugEvents();  // where the system has none, the looks at the bus suffice
  linkerHere = linkerOpen() || linkerOnBus();
  Fl::add_timeout(CHECK_INTERVAL_S, onTimer);
}

void stopWatchingLinker() { Fl::remove_timeout(onTimer); }

void checkLinkerPlug() {
  if (operationRunning()) return;
  const PlugEvent event = takePlugEvent();
  // An arrival while it was here: it left and came back between two checks.
  if (linkerHere && (event == PlugEvent::Arrived || left(event))) leave();
  if (!linkerHere && arrived(event)) arrive();
}
