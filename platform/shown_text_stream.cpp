// The output stream of text shown as the console shows cells.
#include "platform/shown_text_stream.h"

#include <string>
#include <string_view>

namespace zk {

// Gathers characters and converts them through Push when the buffer fills or is flushed; the
// display mode is settled once, at construction.
ShownTextStream::Buffer::Buffer(std::FILE* stream)
    : stream_(stream), show_(PlatTextShowOf(fileno(stream))) {
    setp(bytes_, bytes_ + sizeof bytes_);
}

// Writes out what is buffered; -1 when the write failed.
int ShownTextStream::Buffer::Push() {
    std::size_t length = static_cast<std::size_t>(pptr() - pbase());
    std::string shown = PlatShowText(std::string_view(pbase(), length), show_);
    // Emptied before the write's result is known, so a failed write drops these bytes.
    setp(bytes_, bytes_ + sizeof bytes_);
    return std::fwrite(shown.data(), 1, shown.size(), stream_) == shown.size() ? 0 : -1;
}

ShownTextStream::Buffer::int_type ShownTextStream::Buffer::overflow(int_type c) {
    if (Push() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int ShownTextStream::Buffer::sync() {
    int pushed = Push();
    return std::fflush(stream_) == 0 ? pushed : -1;
}

ShownTextStream::ShownTextStream(std::FILE* stream) : std::ostream(nullptr), buffer_(stream) {
    // The base is built before buffer_, so it starts with none; attaching it here also clears the
    // badbit.
    rdbuf(&buffer_);
}

// Neither standard base class flushes on destruction, so the tail goes out here.
ShownTextStream::~ShownTextStream() { buffer_.pubsync(); }

}  // namespace zk
