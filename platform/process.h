// Process and system services: environment, system version, machine mode, tone, sleep,
// priority and memory blocks.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

namespace zk {

// Looks a variable up in the host environment, name exactly as given; *value points at the
// text after "NAME=". Result 203 when it is not set.
Result DosScanEnv(const char* name, const char** value);

// The system version the programs see, selected by ZK_SYSTEM: "dos" (the default) reports
// 5.0, "os2" 10.30, "os2-1.0" 10.0. High byte major, low byte minor.
Result DosGetVersion(std::uint16_t* version);

enum : std::uint8_t { kModeReal = 0, kModeProtected = 1 };
// Always protected: the screen copy is private.
Result DosGetMachineMode(std::uint8_t* mode);

// The terminal bell; frequency and duration are not heard and not waited for.
Result DosBeep(std::uint16_t frequency, std::uint16_t duration);
Result DosSleep(std::uint32_t milliseconds);
// Succeeds without effect.
Result DosSetPrty(std::uint16_t scope, std::uint16_t priorityClass, std::int16_t delta,
                  std::uint16_t id);

// Memory blocks from the heap. size 0 means 65536 bytes. Blocks may exceed 64 KB here.
Result DosAllocSeg(std::uint32_t size, void** block, std::uint16_t flags);
Result DosReallocSeg(std::uint32_t size, void** block);
Result DosFreeSeg(void* block);

// The running program's path as it was started (argv[0]) and its full host path; main sets
// them before the program runs.
void PlatSetProgram(const char* argv0);
const char* PlatProgramName();
const char* PlatProgramHostPath();
// The host directory that holds the program ("/" for one in the root); empty when the
// program's host path is unknown.
std::string PlatProgramDirectory();
// The real host path of the first executable file of that name along PATH, as a shell finds
// a command; empty when there is none.
std::string PlatFindCommand(const char* name);

}  // namespace zk
