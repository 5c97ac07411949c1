// rand_s is declared only when asked for, before any header brings in
// stdlib.h (the own header's <string> does).
#define _CRT_RAND_S
#include "platform/system.h"

#include <stdlib.h>
#include <windows.h>

namespace {

// A function of ntdll's that the headers do not declare, or null.
template <typename Fn>
Fn ntdllFunction(const char* name) {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const FARPROC f = ntdll ? GetProcAddress(ntdll, name) : nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(f));
}

const char* machineName() {
  SYSTEM_INFO info{};
  GetNativeSystemInfo(&info);
  switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64: return "x86_64";
    case PROCESSOR_ARCHITECTURE_ARM64: return "arm64";
    case PROCESSOR_ARCHITECTURE_INTEL: return "x86";
    default: return "unknown";
  }
}

}  // namespace

// GetVersionEx answers what the manifest declares; RtlGetVersion the truth.
// Under wine, which a bug report must tell from Windows, its version too.
std::string systemDescription() {
  using RtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  using WineGetVersion = const char*(CDECL*)();
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  const RtlGetVersion getVersion = ntdllFunction<RtlGetVersion>("RtlGetVersion");
  if (!getVersion || getVersion(&v) != 0) return std::string("Windows ") + machineName();
  std::string text = "Windows " + std::to_string(v.dwMajorVersion) + "." +
                     std::to_string(v.dwMinorVersion) + "." + std::to_string(v.dwBuildNumber) +
                     " " + machineName();
  const WineGetVersion wine = ntdllFunction<WineGetVersion>("wine_get_version");
  if (wine) text += std::string(" (wine ") + wine() + ")";
  return text;
}

std::tm localTime(std::time_t when) {
  std::tm local{};
  localtime_s(&local, &when);
  return local;
}

unsigned int systemRandom() {
  unsigned int value = 0;
  if (rand_s(&value) != 0) value = 0;
  return value;
}

const char* usbAccessNeeds() { return "the WinUSB driver"; }

// WinUSB lets one program at a time open a device.
std::vector<std::string> linkerRefusedHint() {
  return {"The linker is there, but another", "program has it open: close that one",
          "(the GUI or another vanterra-cli),", "then unplug the linker and plug it", "in again."};
}
