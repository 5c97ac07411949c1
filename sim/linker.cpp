// Placeholder until the emulated firmware lands.
#include "sim/linker.h"
namespace sim {
Linker::Linker(CartBus& bus) : bus_(bus) {}
void Linker::setFirmware(unsigned char major, unsigned char minor) { major_ = major; minor_ = minor; }
void Linker::addFault(const Fault& f) { faults_.push_back(f); }
void Linker::clearFaults() { faults_.clear(); }
void Linker::unplugAfter(long n) { unplugAt_ = n; }
void Linker::unplugNow() { gone_ = true; }
bool Linker::unplugged() const { return gone_; }
void Linker::setTrace(TraceFn t) { trace_ = std::move(t); }
bool Linker::hostOut(const unsigned char*, int) { return false; }
bool Linker::hostIn(unsigned char*, int*) { return false; }
long Linker::commands(int op) const { return opcodeCounts_[op & 0xFF]; }
}  // namespace sim
