#pragma once
// Takes the toolkit's lock the first time only. The lock is recursive and
// Fl::wait() gives back one level, so the process must hold exactly one.
// The first lock also switches on the toolkit's thread support.
void lockToolkitOnce();
