// rand_s is declared only when asked for, before any header brings in
// stdlib.h (the own header's <string> does).
#define _CRT_RAND_S
#include "platform/system.h"

#include <stdlib.h>
#include <windows.h>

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

// RtlGetVersion tells the version as it is; GetVersionEx tells a program
// without a manifest entry for the newest system an older one.
std::string systemDescription() {
  using GetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto getVersion = ntdll ? reinterpret_cast<GetVersionFn>(reinterpret_cast<void*>(
                                      GetProcAddress(ntdll, "RtlGetVersion")))
                                : nullptr;
  if (!getVersion || getVersion(&info) != 0) return "Windows";
  return "Windows " + std::to_string(info.dwMajorVersion) + "." +
         std::to_string(info.dwMinorVersion) + " build " + std::to_string(info.dwBuildNumber);
}

const char* usbAccessNeeds() { return "the WinUSB driver"; }

// WinUSB lets one program at a time open a device.
std::vector<std::string> linkerRefusedHint() {
  return {"The linker is there, but another", "program has it open: close that one",
          "(the GUI or another vanterra-cli),", "then unplug the linker and plug it", "in again."};
}
