// A memory block from the system, released when it goes out of scope.
#pragma once

#include <cstdint>

#include "platform/process.h"

namespace zk {

class Segment {
public:
    explicit Segment(std::uint32_t size) {
        if (DosAllocSeg(size, &block_, 0) != kNoError) block_ = nullptr;
    }
    ~Segment() {
        if (block_ != nullptr) DosFreeSeg(block_);
    }
    Segment(const Segment&) = delete;
    Segment& operator=(const Segment&) = delete;

    std::uint8_t* Bytes() const { return static_cast<std::uint8_t*>(block_); }
    explicit operator bool() const { return block_ != nullptr; }

private:
    void* block_ = nullptr;
};

}  // namespace zk
