// Compile mode of Zkcomp: macro source text (one key name or quoted text per line, each with
// an optional count) into a compiled macro of key words and repeat records.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "zkcomp/streams.h"

namespace zk {

// Compiled macro limits: at most 2044 bytes of key words and repeat records, plus the end word.
constexpr unsigned kMacroLimit = 2046;
constexpr std::size_t kSourcePiece = 255;  // longest source line read at once

enum : std::int16_t { kResultOk = 0, kResultFailed = 4, kResultNoHelp = 1, kResultTooLarge = -1 };

struct CompileCounts {
    unsigned lineCount = 0;   // lines read, empty and comment lines included
    unsigned byteCount = 0;   // bytes of key words and repeat records
    unsigned errorCount = 0;  // lines with an error
};

// Compiles the source and writes the report (banner, error lines, summary) to report;
// fileName is the name shown in the report. The compiled macro, end word included, is
// written to target only when the run succeeds, and the target is finished (for a replaced
// file: committed) before the success line is printed. Returns 0, 4 (errors, or the target
// could not be written) or -1 (too large).
std::int16_t MacroCompile(TextReader& source, const std::string& fileName, ByteOutput& target,
                          std::ostream& report, CompileCounts* counts = nullptr);

// The same on in-memory source text; macro receives the compiled bytes.
std::int16_t MacroCompileText(std::string_view source, const std::string& fileName,
                              std::string& macro, std::ostream& report);

}  // namespace zk
