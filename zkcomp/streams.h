// Byte and text streams over a host stream or over memory, so that the compiler and the
// decompiler run the same way on files and, in tests, on in-memory text. Text is read and
// written as a DOS text-mode stream does it: CR LF is a line end on reading, and a line end
// is written as CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace zk {

class ByteInput {
public:
    explicit ByteInput(std::FILE* file) : file_(file) {}
    // The memory must outlive the input.
    explicit ByteInput(std::string_view memory) : memory_(memory) {}

    // The next byte, or -1 at the end of the data or after a read error.
    int Get();
    // True after a read error (the end of the data is no error).
    bool Failed() const { return failed_; }

private:
    std::FILE* file_ = nullptr;
    std::string_view memory_;
    std::size_t position_ = 0;
    bool failed_ = false;
};

class TextReader {
public:
    explicit TextReader(ByteInput& input) : input_(input) {}

    // Reads like fgets: up to limit characters, ending after the first line end, which is
    // kept as '\n' (CR LF and LF both end a line; a lone CR is an ordinary character).
    // Returns false when nothing could be read.
    bool ReadPiece(std::string& piece, std::size_t limit);
    // True when the last piece ended with a line end or no piece was read yet, so that the
    // next piece starts a line.
    bool AtLineStart() const { return atLineStart_; }
    bool Failed() const { return input_.Failed(); }

private:
    int Get();

    ByteInput& input_;
    int pending_ = -2;  // a byte read ahead after a CR, -2 when none
    bool atLineStart_ = true;
};

class ByteOutput {
public:
    // A stream the caller owns and closes.
    explicit ByteOutput(std::FILE* file) : file_(file) {}
    explicit ByteOutput(std::string* memory) : memory_(memory) {}
    // A stream from PlatFReplaceBegin, owned by the output: Finish commits it, and an output
    // destroyed before it finished drops the new file, so the target keeps its old contents.
    static ByteOutput Replacing(std::FILE* file) {
        ByteOutput output(file);
        output.replacing_ = true;
        return output;
    }
    ByteOutput(ByteOutput&& other) noexcept;
    ByteOutput(const ByteOutput&) = delete;
    ByteOutput& operator=(const ByteOutput&) = delete;
    ByteOutput& operator=(ByteOutput&&) = delete;
    ~ByteOutput();

    void Write(const void* data, std::size_t length);
    // Writes text, every '\n' as CR LF.
    void WriteText(std::string_view text);
    // Ends the output: pushes buffered bytes to the file and, for a replacing output, puts
    // the new file in the target's place. False when a write failed or the file could not
    // take its place (the target then keeps its old contents).
    bool Finish();
    // True after a short or failed write.
    bool Failed() const { return failed_; }

private:
    std::FILE* file_ = nullptr;
    std::string* memory_ = nullptr;
    bool failed_ = false;
    bool replacing_ = false;  // file_ is a replace stream still to be committed or dropped
};

}  // namespace zk
