// Compile mode of Zkcomp.
#include "zkcomp/compiler.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "zkcomp/keytables.h"

namespace zk {

namespace {

// Turns macro source text into compiled bytes, one line at a time. MacroCompile reads the source
// in pieces, strips the line end and hands the text to a Compiler, which appends to a byte vector
// and updates the counts that both share. A faulty line is reported and counted but does not stop
// the reading, while reaching kMacroLimit does. The target is written only after the whole source
// has compiled without error.
constexpr char kBanner[] = "Zkcomp: Macro compiler/decompiler - version 2.0\n";

bool IsNameEnd(char c) { return c == ' ' || c == '\t' || c == ';'; }

// The count that starts at position: the decimal digits at the start of the next four
// characters, 1 when there are none.
unsigned long ReadCount(std::string_view line, std::size_t position) {
    // Callers pass a position one past a separator, which can lie beyond the end of the line,
    // where substr would throw.
    if (position >= line.size()) return 1;
    std::string_view field = line.substr(position, 4);
    unsigned long count = 0;
    std::size_t digits = 0;
    while (digits < field.size() && field[digits] >= '0' && field[digits] <= '9') {
        count = count * 10 + static_cast<unsigned long>(field[digits] - '0');
        ++digits;
    }
    // A written 0 stays 0 and is left to the caller; only a missing number becomes 1.
    return digits == 0 ? 1 : count;
}

// Holds references only, so the macro, counts, report and file name must outlive it.
class Compiler {
public:
    Compiler(const std::string& fileName, std::vector<std::uint8_t>& macro, std::ostream& report,
             CompileCounts& counts)
        : fileName_(fileName), macro_(macro), report_(report), counts_(counts) {}

    void Line(std::string_view line) {
        std::size_t start = 0;
        while (start < line.size() && (IsNameEnd(line[start]) || line[start] == '"')) ++start;
        std::size_t firstQuote = line.find('"');
        // The skip above also eats blanks, semicolons and quotes that open a quoted text; going
        // back to just behind the first quote keeps them. For "  ab" in quotes, start returns from
        // 3 to 1.
        if (firstQuote < start) start = firstQuote + 1;
        std::size_t firstSemicolon = line.find(';');
        // Must follow the step back to the quote, so that a semicolon inside a quoted text does
        // not make the line a comment.
        if (firstSemicolon < start) return;  // a comment line
        if (start != 0 && line[start - 1] == '"') {
            QuotedText(line, start);
        } else {
            KeyName(line, start);
        }
    }

private:
    void Error(const char* message, std::string_view text) {
        report_ << fileName_ << "(" << counts_.lineCount << ") :" << " error: " << message
                << text << "\n";
        ++counts_.errorCount;
    }

    // byteCount grows by 2 or 4, so a macro of exactly 2044 bytes still passes and one more word
    // makes it too large.
    bool Full() const { return counts_.byteCount >= kMacroLimit; }

    // Once the macro is too large nothing more is stored: the run fails anyway, and a line
    // such as a long text with a count of 9999 would otherwise expand to megabytes.
    void Word(KeyCode code) {
        if (Full()) return;
        macro_.push_back(static_cast<std::uint8_t>(code & 0xFF));
        macro_.push_back(static_cast<std::uint8_t>(code >> 8));
        counts_.byteCount += 2;
    }

    void Repeat(unsigned count, KeyCode code) {
        if (Full()) return;
        macro_.push_back(static_cast<std::uint8_t>(count));
        macro_.push_back(0xFF);
        macro_.push_back(static_cast<std::uint8_t>(code & 0xFF));
        macro_.push_back(static_cast<std::uint8_t>(code >> 8));
        counts_.byteCount += 4;
    }

    // count copies of one key as repeat records of at most 255 each.
    void Run(KeyCode code, unsigned long count) {
        // A count of 600 becomes records of 255, 255 and 90.
        while (count > 0 && !Full()) {
            unsigned n = static_cast<unsigned>(std::min<unsigned long>(count, 255));
            Repeat(n, code);
            count -= n;
        }
    }

    void KeyName(std::string_view line, std::size_t start) {
        std::size_t end = start;
        while (end < line.size() && !IsNameEnd(line[end])) ++end;
        std::string_view name = line.substr(start, end - start);
        KeyCode code = 0;
        if (name.empty() || !MacroKeyByName(name, &code)) {
            Error("syntax error: ", name);
            return;
        }
        unsigned long count = ReadCount(line, end + 1);
        if (count == 0) {
            Error("syntax error: ", name);
            return;
        }
        // Two plain words take the same 4 bytes as one repeat record; from three on the record is
        // shorter.
        if (count <= 2) {
            for (unsigned long i = 0; i < count; ++i) Word(code);
        } else {
            Run(code, count);
        }
    }

    void QuotedText(std::string_view line, std::size_t start) {
        // The last quote of the line closes the text, so quotes inside it are literal characters.
        std::size_t closing = line.rfind('"');
        if (closing == std::string_view::npos || closing < start) {
            Error("no ending quote: ", line);
            return;
        }
        std::string_view text = line.substr(start, closing - start);
        // Skips the closing quote and one separator.
        unsigned long count = ReadCount(line, closing + 2);
        if (text.empty() || count == 0) return;

        bool allSame = std::all_of(text.begin(), text.end(), [&](char c) { return c == text[0]; });
        // Only a text of one repeated character can merge its copies: "aa" with count 2 gives a
        // single record of 4.
        if (allSame && text.size() * count > 2) {
            Run(CharKeyCode(static_cast<unsigned char>(text[0])), text.size() * count);
            return;
        }
        // Runs are sought within one copy, so equal characters where two copies meet are not
        // joined.
        for (unsigned long copy = 0; copy < count && !Full(); ++copy) {
            std::size_t i = 0;
            while (i < text.size()) {
                std::size_t runEnd = i + 1;
                while (runEnd < text.size() && text[runEnd] == text[i]) ++runEnd;
                KeyCode code = CharKeyCode(static_cast<unsigned char>(text[i]));
                std::size_t length = runEnd - i;
                if (length >= 3) {
                    Repeat(static_cast<unsigned>(length), code);
                } else {
                    for (std::size_t n = 0; n < length; ++n) Word(code);
                }
                i = runEnd;
            }
        }
    }

    const std::string& fileName_;
    std::vector<std::uint8_t>& macro_;
    std::ostream& report_;
    CompileCounts& counts_;
};

}  // namespace

std::int16_t MacroCompile(TextReader& source, const std::string& fileName, ByteOutput& target,
                          std::ostream& report, CompileCounts* countsOut) {
    CompileCounts counts;
    std::vector<std::uint8_t> macro;
    report << kBanner << "\n" << fileName << "\n";

    Compiler compiler(fileName, macro, report, counts);
    std::string piece;
    while (counts.byteCount < kMacroLimit && source.ReadPiece(piece, kSourcePiece)) {
        // Counted before the line is compiled, because Error prints this number.
        ++counts.lineCount;
        // Relies on ReadPiece returning true only with a non-empty piece.
        if (piece.back() == '\n') piece.pop_back();
        // A line's text ends at a NUL byte; the lines after it are still read.
        std::size_t nul = piece.find('\0');
        if (nul != std::string::npos) piece.resize(nul);
        if (piece.empty()) continue;
        compiler.Line(piece);
    }

    std::int16_t result = kResultOk;
    if (source.Failed()) {
        report << "Error: reading the source file\n";
        result = kResultFailed;
    }
    if (counts.errorCount != 0) {
        report << counts.errorCount << " errors in " << counts.lineCount << " lines.\n";
        result = kResultFailed;
    }
    // Checked last, so too large overrides an earlier failure result.
    if (counts.byteCount >= kMacroLimit) {
        report << "Error: macro file too large\n";
        result = kResultTooLarge;
    } else if (result == kResultOk) {
        // The end word is not in byteCount, hence the 2 added in the success line.
        macro.push_back(0);
        macro.push_back(0);
        target.Write(macro.data(), macro.size());
        // The success line only once the macro is in its place.
        if (!target.Finish()) {
            report << "Error: writing the target file\n";
            result = kResultFailed;
        } else {
            report << "macro compiled to " << counts.byteCount + 2 << " bytes.\n";
        }
    }
    // Filled in on failure too.
    if (countsOut != nullptr) *countsOut = counts;
    return result;
}

std::int16_t MacroCompileText(std::string_view source, const std::string& fileName,
                              std::string& macro, std::ostream& report) {
    ByteInput input(source);
    TextReader reader(input);
    macro.clear();
    ByteOutput target(&macro);
    return MacroCompile(reader, fileName, target, report);
}

}  // namespace zk
