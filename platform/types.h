// Records and numbers shared by the platform services and their callers: the PC console's
// key, mode and cursor records, the directory-search and file-status records, and the
// system's error numbers.
#pragma once

#include <cstdint>

namespace zk {

using Result = std::uint16_t;  // 0 for success, otherwise one of the error numbers below

// The system's error numbers, as the callers test them.
enum : Result {
    kNoError = 0,
    kErrFileNotFound = 2,
    kErrPathNotFound = 3,
    kErrTooManyOpenFiles = 4,
    kErrAccessDenied = 5,
    kErrInvalidHandle = 6,
    kErrNotEnoughMemory = 8,
    kErrInvalidDrive = 15,
    kErrNoMoreFiles = 18,
    kErrDataError = 23,
    kErrWriteFault = 29,
    kErrReadFault = 30,
    kErrGeneralFailure = 31,
    kErrSharingViolation = 32,
    kErrInvalidParameter = 87,
    kErrBufferTooSmall = 111,
    kErrDirectoryNotEmpty = 145,
    kErrEnvVarNotFound = 203,
};

// One key as the keyboard delivers it (the system's keyboard input record).
struct KeyRecord {
    std::uint8_t chr = 0;       // character byte (0 for keys without one, 0xE0 for gray keys)
    std::uint8_t scan = 0;      // scan code byte
    std::uint8_t status = 0;    // bit 6 (0x40): a complete character was received
    std::uint8_t nlsShift = 0;  // national-language shift byte
    std::uint16_t shift = 0;    // shift state, see kShift* below
    std::uint32_t time = 0;     // time stamp in milliseconds
};

enum : std::uint16_t {
    kShiftRight = 0x0001,
    kShiftLeft = 0x0002,
    kShiftCtrl = 0x0004,
    kShiftAlt = 0x0008,
};
enum : std::uint8_t { kKeyComplete = 0x40 };

// The video mode record: length is set to 12 before the query.
struct VideoMode {
    std::uint16_t length = 12;
    std::uint8_t type = 0;       // bit 0 colour adapter mode, bit 1 graphics, bit 2 burst disabled
    std::uint8_t colourBits = 0; // 4 for 16-colour text modes, 1 for monochrome
    std::uint16_t columns = 80;
    std::uint16_t rows = 25;
    std::uint16_t hres = 720;
    std::uint16_t vres = 400;
};

// The cursor shape record (attribute -1 hides the cursor, 0 shows it).
struct CursorType {
    std::uint16_t start = 6;
    std::uint16_t end = 7;
    std::uint16_t width = 1;
    std::uint16_t attr = 0;
};

// Packed DOS date: bits 0-4 day, 5-8 month, 9-15 years since 1980.
// Packed DOS time: bits 0-4 two-second units, 5-10 minutes, 11-15 hours.
// The 36-byte directory-search record, laid out as the system fills it.
#pragma pack(push, 1)
struct FileFindBuf {
    std::uint16_t createDate;
    std::uint16_t createTime;
    std::uint16_t accessDate;
    std::uint16_t accessTime;
    std::uint16_t writeDate;
    std::uint16_t writeTime;
    std::uint32_t size;       // clamped to 0xFFFFFFFF
    std::uint32_t allocSize;
    std::uint16_t attr;
    std::uint8_t nameLength;
    char name[13];            // 8.3 name, NUL-terminated
};
using FILEFINDBUF = FileFindBuf;

// The 22-byte file status record (level 1).
struct FileStatus {
    std::uint16_t createDate;
    std::uint16_t createTime;
    std::uint16_t accessDate;
    std::uint16_t accessTime;
    std::uint16_t writeDate;
    std::uint16_t writeTime;
    std::uint32_t size;
    std::uint32_t allocSize;
    std::uint16_t attr;
};
#pragma pack(pop)
static_assert(sizeof(FileFindBuf) == 36, "directory-search record is 36 bytes");
static_assert(sizeof(FileStatus) == 22, "file status record is 22 bytes");

// File attributes.
enum : std::uint16_t {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
};

}  // namespace zk
