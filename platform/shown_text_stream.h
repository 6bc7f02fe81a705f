// An output stream of text shown as the console shows cells. It has a file of its own: the
// C++ library's streams bring its locales with them (more than 300 KB of code, and the
// construction of every facet at start), which only the programs that use this stream pay.
#pragma once

#include <cstdio>
#include <ostream>
#include <streambuf>

#include "platform/shown_text.h"

namespace zk {

// An output stream that writes everything through PlatShowText to a standard stream: for a
// program whose every message goes to one stream (Zkcomp's report). Flushing it flushes the
// standard stream.
class ShownTextStream : public std::ostream {
public:
    explicit ShownTextStream(std::FILE* stream);
    ~ShownTextStream() override;

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(std::FILE* stream);

    protected:
        int_type overflow(int_type c) override;
        int sync() override;

    private:
        int Push();

        std::FILE* stream_;
        TextShow show_;
        char bytes_[4096];
    };
    Buffer buffer_;
};

}  // namespace zk
