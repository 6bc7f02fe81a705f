// Packing many host times into DOS dates and times, as PlatPackTime does, without asking the
// C library's local time conversion (one lock and a search of the zone's transitions per
// call) for each of them: a directory's entries mostly fall into a few hours.
#pragma once

#include <array>
#include <cstdint>

namespace zk::fs {

// The results of PlatPackTime for any time, exactly. An hour of UTC whose local offset is the
// same at its first and its last second, and whose local time is that offset added (no leap
// seconds in the zone's count), is packed by arithmetic; every other time goes to
// PlatPackTime. One packer per thread: it keeps a few hours without a lock.
class TimePacker {
public:
    void Pack(long long seconds, std::uint16_t* date, std::uint16_t* time);

private:
    struct Hour {
        long long hour = 0;
        bool known = false;       // this slot holds the hour above
        bool arithmetic = false;  // its times may be packed by adding the offset
        long offset = 0;          // local time - UTC, in seconds
    };
    Hour& Learn(long long hour);
    std::array<Hour, 16> hours_{};
};

}  // namespace zk::fs
