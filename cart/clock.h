#pragma once
// Monotonic time for the bounded waits on the flash chips (erase, block
// erase). Tests swap in their own clock so that a chip that never finishes
// does not cost them real minutes.

using MonotonicClock = double (*)();

// Seconds since an arbitrary fixed point; never goes backwards.
double monotonicSeconds();

// Replaces the clock; null restores the system's steady clock. Returns the
// clock it replaces (null when that was the system's).
MonotonicClock setMonotonicClockForTests(MonotonicClock clock);
