#pragma once
// The linker's arrivals and departures while the GUI runs: the library's
// hot-plug events where the system has them, and a fresh look at the bus,
// since a library may claim hot-plug events that never come (a sandbox, a
// virtual bus) and then keeps a list of devices that never changes.

enum class PlugEvent { None, Arrived, Left };

// Registers for the linker's hot-plug events on the connection's context;
// false when the system has none. The registration ends with the context.
bool watchPlugEvents();

// Handles the library's pending events without waiting; the latest arrival
// or departure since the last call, None when nothing came.
PlugEvent takePlugEvent();

// Whether a linker is attached now, by an enumeration in a context of its
// own. Logs nothing.
bool linkerOnBus();
