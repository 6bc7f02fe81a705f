// The key decoder: a push parser that turns the bytes a terminal sends into the PC's key
// records. Bytes go in with the time they arrived; a lone Esc (or an Alt prefix that nothing
// followed) becomes the Esc key once the timeout passes. Unknown or broken sequences are
// dropped whole and never come out as typed characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/types.h"

namespace zk {

// Which keypad and function-key table the terminal uses.
enum class TermKind { Xterm, Linux, Screen, Rxvt };
TermKind TermKindFromName(const char* term);

// The scan code of the key that types a printable ASCII character (0x20-0x7E) on a US
// keyboard; 0 for other bytes.
std::uint8_t UsScanCode(std::uint8_t chr);

class KeyDecoder {
public:
    // Keys queued beyond this many are dropped, as a full keyboard buffer drops them.
    static constexpr std::size_t kMaxQueuedKeys = 4096;
    // A sequence longer than this is skipped up to its final byte instead of being held.
    static constexpr std::size_t kMaxSequence = 48;

    explicit KeyDecoder(TermKind kind = TermKind::Xterm, std::uint32_t escTimeoutMs = 25);

    // A key string of the terminal's own: the terminfo name of the key (kcuu1, kf1, kbs ...)
    // and the bytes the terminal sends for it.
    struct KeyString {
        std::string name;
        std::string bytes;
    };
    // An extra table, read before the built-in forms: the terminal's key strings that are
    // none of those forms (ESC A for Up, ^K ...). Where several have the same bytes, the
    // first wins; names the decoder does not know are left out.
    void SetKeyStrings(const std::vector<KeyString>& keys);

    // The extra table as the decoder keeps it.
    struct ExtraKey {
        std::string bytes;
        std::uint8_t key;    // the decoder's own key number
        unsigned mods;
    };

    // Bytes fed later than Deadline() first time out what is held, as Timeout would have.
    void Feed(std::uint8_t byte, std::uint32_t nowMs);
    void Feed(const char* bytes, std::size_t count, std::uint32_t nowMs);
    // Tells the decoder that no byte arrived up to nowMs: a pending Esc whose timeout has
    // passed becomes the Esc key; an incomplete sequence is dropped.
    void Timeout(std::uint32_t nowMs);
    // True while bytes are held waiting for the rest of a sequence.
    bool Pending() const;
    // The time at which Timeout should be called when nothing more arrives.
    std::uint32_t Deadline() const;

    bool Pop(KeyRecord& key);
    bool Empty() const { return out_.empty(); }
    const KeyRecord* Front() const { return out_.empty() ? nullptr : &out_.front(); }
    void Clear();

private:
    void Emit(std::uint8_t chr, std::uint8_t scan, std::uint16_t shift, std::uint32_t nowMs);
    void Decode(std::uint32_t nowMs, bool final);
    void Expire(std::uint32_t nowMs);

    TermKind kind_;
    std::uint32_t escTimeoutMs_;
    std::vector<ExtraKey> extra_;
    std::string held_;            // bytes of an unfinished sequence
    std::uint32_t heldSince_ = 0; // time of the last byte held
    bool skipping_ = false;       // inside an overlong sequence, waiting for its final byte
    std::deque<KeyRecord> out_;
};

}  // namespace zk
