// Byte and text streams over a host stream or over memory.
#include "zkcomp/streams.h"

#include "platform/replace.h"

namespace zk {

// Moves bytes between the program and a host file or a memory buffer. TextReader folds CR LF into
// one '\n' with a single byte of read-ahead, and WriteText does the reverse through Write. Errors
// do not interrupt the flow: they set a flag that is not cleared again and is read through Failed
// or returned by Finish. A replacing output needs Finish, or its destructor drops the new file.
int ByteInput::Get() {
    if (file_ != nullptr) {
        int c = std::getc(file_);
        if (c == EOF) {
            if (std::ferror(file_)) failed_ = true;
            return -1;
        }
        return c;
    }
    if (position_ >= memory_.size()) return -1;
    return static_cast<unsigned char>(memory_[position_++]);
}

int TextReader::Get() {
    int c;
    if (pending_ != -2) {
        c = pending_;
        pending_ = -2;
    } else {
        c = input_.Get();
    }
    // A CR read ahead may itself start a CR LF.
    if (c == '\r') {
        int next = input_.Get();
        if (next == '\n') return '\n';
        // The byte may be -1, the end of the data, which the next call then returns. For CR CR LF
        // the first call gives '\r' and holds the second CR, which the next call joins with the
        // LF.
        pending_ = next;
    }
    return c;
}

bool TextReader::ReadPiece(std::string& piece, std::size_t limit) {
    piece.clear();
    while (piece.size() < limit) {
        int c = Get();
        if (c < 0) break;
        piece += static_cast<char>(c);
        if (c == '\n') break;
    }
    // An empty read at the end leaves the flag as the last piece set it.
    if (!piece.empty()) atLineStart_ = piece.back() == '\n';
    return !piece.empty();
}

void ByteOutput::Write(const void* data, std::size_t length) {
    if (length == 0) return;
    if (memory_ != nullptr) {
        memory_->append(static_cast<const char*>(data), length);
        return;
    }
    if (std::fwrite(data, 1, length, file_) != length) failed_ = true;
}

ByteOutput::ByteOutput(ByteOutput&& other) noexcept
    : file_(other.file_), memory_(other.memory_), failed_(other.failed_),
      replacing_(other.replacing_) {
    // Two outputs must not both own the stream, or the moved-from one would abandon it on
    // destruction.
    other.replacing_ = false;
}

ByteOutput::~ByteOutput() {
    if (replacing_) PlatFReplaceAbandon(file_);
}

bool ByteOutput::Finish() {
    if (replacing_) {
        replacing_ = false;
        // The commit refuses a stream with a failed write and leaves the target as it was.
        if (failed_) {
            PlatFReplaceAbandon(file_);
        } else if (PlatFReplaceCommit(file_) != kNoError) {
            failed_ = true;
        }
        // A second Finish now finds no stream to touch and repeats the first result.
        file_ = nullptr;
    } else if (file_ != nullptr && std::fflush(file_) != 0) {
        failed_ = true;
    }
    return !failed_;
}

// "a\nb" goes out as "a", CR LF, "b". A CR already before the '\n' is kept, giving CR CR LF.
void ByteOutput::WriteText(std::string_view text) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        Write(text.data() + start, i - start);
        Write("\r\n", 2);
        start = i + 1;
    }
    Write(text.data() + start, text.size() - start);
}

}  // namespace zk
