// Sorting of fixed-size records, number formatting, hex parsing, and small searches.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "toolkit/keys.h"

namespace zk {

using CompareRecords = int (*)(const void* a, const void* b);
constexpr std::uint16_t kSortWorkSize = 298;

void SortRecords(std::uint16_t recordSize, void* first, void* last, CompareRecords compare,
                 std::uint8_t* work);
// Exactly width characters, no NUL.
void FormatDecimal(std::uint32_t value, std::uint16_t width, char* buffer, char fill);
void FormatHex(std::uint32_t value, std::uint16_t width, char* buffer, char fill);
// Zkd's version: always fills with the digit zero.
void FormatHex(std::uint32_t value, std::uint16_t width, char* buffer);
std::uint16_t ParseHex(const char* text);
Result FindFirstFile(const char* name, FileFindBuf* record);
int CompareFileTimes(const FileFindBuf* a, const FileFindBuf* b);
int KeyIndex(const KeyCode* keys, KeyCode key, std::uint16_t count);
std::uint16_t KeyCount(const KeyCode* keys);
std::uint16_t CharIndex(const char* text, char chr);

}  // namespace zk
