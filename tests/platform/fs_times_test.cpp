// The time packer of the directory searches against PlatPackTime, time by time, in zones with
// summer time, offsets of half and quarter hours, and a zone that counts leap seconds.
#include "platform/fs_times.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"

namespace zk::fs {
namespace {

// Sets TZ for the test's life and gives back what was there.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_) saved_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (had_) {
            setenv("TZ", saved_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    bool had_ = false;
    std::string saved_;
};

// The times the packer is asked about: a sweep over three years at an odd step (every second
// of the minute, every hour, the summer time changes), dense sweeps around the first and the
// last date a record holds, and the far ends.
std::vector<long long> Times() {
    std::vector<long long> times;
    for (long long t = 1672531200LL; t < 1767225600LL; t += 611) times.push_back(t);  // 2023-2025
    for (long long edge : {315532800LL, 4354819200LL}) {  // 1980-01-01 and 2108-01-01 UTC
        for (long long t = edge - 2 * 86400; t < edge + 2 * 86400; t += 97) times.push_back(t);
    }
    for (long long t : {0LL, -1LL, 1LL, -5000000000LL, 99999999999999LL, (1LL << 56) - 1,
                        1LL << 56, -(1LL << 56), LLONG_MAX, LLONG_MIN, 67767976233532799LL,
                        67767976233532800LL}) {
        times.push_back(t);
    }
    return times;
}

TEST(FsTimes, PackerGivesWhatPlatPackTimeGives) {
    const std::vector<long long> times = Times();
    for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York", "Asia/Kolkata",
                             "Asia/Kathmandu", "Australia/Lord_Howe", "America/St_Johns",
                             "right/Europe/London", "<-0230>2:30"}) {
        ZoneScope scope(zone);
        TimePacker packer;
        std::size_t wrong = 0;
        for (long long t : times) {
            std::uint16_t wantDate = 0, wantTime = 0, date = 1, time = 1;
            PlatPackTime(t, &wantDate, &wantTime);
            packer.Pack(t, &date, &time);
            if (date != wantDate || time != wantTime) {
                if (wrong++ < 5) {
                    ADD_FAILURE() << zone << " at " << t << ": " << date << " " << time
                                  << " instead of " << wantDate << " " << wantTime;
                }
            }
        }
        EXPECT_EQ(wrong, 0u) << zone;
    }
}

// Hours asked in any order, many more than the packer keeps: each answer is still the
// library's.
TEST(FsTimes, PackerAnswersHoursInAnyOrder) {
    ZoneScope scope("Europe/Berlin");
    TimePacker packer;
    std::uint64_t state = 12345;
    std::size_t wrong = 0;
    for (int i = 0; i < 200000; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Any second from 1975 to 2115.
        long long t = 157766400LL + static_cast<long long>((state >> 20) % 4418064000ULL);
        std::uint16_t wantDate = 0, wantTime = 0, date = 1, time = 1;
        PlatPackTime(t, &wantDate, &wantTime);
        packer.Pack(t, &date, &time);
        if (date != wantDate || time != wantTime) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
}

TEST(FsTimes, PackerTakesNullResults) {
    ZoneScope scope("UTC");
    TimePacker packer;
    std::uint16_t date = 0, time = 0;
    packer.Pack(1000000000, &date, nullptr);
    EXPECT_EQ(date, (21 << 9) | (9 << 5) | 9);  // 2001-09-09
    packer.Pack(1000000000, nullptr, &time);
    EXPECT_EQ(time, (1 << 11) | (46 << 5) | 20);  // 01:46:40
}

}  // namespace
}  // namespace zk::fs
