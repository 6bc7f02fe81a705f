// Fuzzes the key decoder. The first byte picks the terminal table, the Esc timeout and one
// of two modes:
// - raw: arbitrary bytes with arbitrary timing (0xFF x advances the clock by x ms and, for
//   odd x, calls Timeout; 0xFF 0xFF feeds 0xFF). Every key must be a complete record, the
//   queue stays bounded, and a Timeout at the deadline leaves nothing held.
// - tokens: a stream built from pieces whose outcome is known: well-formed sequences (at most
//   one key each), sequences cut off by the timeout and broken UTF-8 (no key at all), lone
//   Esc (the Esc key), single bytes and Alt forms (one key each) and raw snippets. The stream
//   must decode to exactly the keys of its pieces decoded one by one: a broken piece never
//   leaves bytes behind that come out as typed characters, and split delivery with gaps
//   below the timeout changes nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/keydecoder.h"

namespace {

using zk::KeyDecoder;
using zk::KeyRecord;
using zk::TermKind;

constexpr TermKind kKinds[] = {TermKind::Xterm, TermKind::Linux, TermKind::Screen,
                               TermKind::Rxvt};
constexpr std::uint32_t kTimeouts[] = {0, 1, 25, 100};

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "key decoder invariant broken: %s\n", what);
        std::abort();
    }
}

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
    bool More() const { return pos < size; }
    std::uint8_t Next() { return pos < size ? data[pos++] : 0; }
};

struct Key {
    std::uint8_t chr, scan;
    std::uint16_t shift;
    bool operator==(const Key& other) const {
        return chr == other.chr && scan == other.scan && shift == other.shift;
    }
};

void Drain(KeyDecoder& decoder, std::vector<Key>& into) {
    KeyRecord record;
    while (decoder.Pop(record)) {
        Check(record.status == zk::kKeyComplete, "status of a key is 0x40");
        Check(record.scan != 0 || record.chr != 0, "a key is never all zero");
        into.push_back(Key{record.chr, record.scan, record.shift});
    }
}

void RawMode(Reader& in, TermKind kind, std::uint32_t timeout) {
    KeyDecoder decoder(kind, timeout);
    std::vector<Key> keys;
    std::uint32_t now = 0;
    while (in.More()) {
        std::uint8_t byte = in.Next();
        if (byte == 0xFF && in.More()) {
            std::uint8_t x = in.Next();
            if (x == 0xFF) {
                decoder.Feed(0xFF, now);
            } else {
                now += x;
                if (x & 1) {
                    decoder.Timeout(now);
                    if (static_cast<std::int32_t>(now - decoder.Deadline()) >= 0)
                        Check(!decoder.Pending(), "nothing held after the deadline");
                }
            }
        } else {
            decoder.Feed(byte, now);
        }
        if (in.pos % 128 == 0) {
            keys.clear();
            Drain(decoder, keys);
        }
    }
    decoder.Timeout(decoder.Deadline());
    Check(!decoder.Pending(), "nothing held after the final timeout");
    keys.clear();
    Drain(decoder, keys);
    Check(keys.size() <= KeyDecoder::kMaxQueuedKeys, "the queue is bounded");
}

// A piece of the token stream and what it may give on its own.
struct Piece {
    std::string bytes;
    bool timeout;        // the clock passes the deadline after it
    int minKeys, maxKeys;
};

std::string Introducer(Reader& in) { return in.Next() & 1 ? "\x1b[" : "\x1bO"; }

void AddParams(Reader& in, std::string& bytes) {
    int count = in.Next() % 7;
    for (int i = 0; i < count; ++i) bytes += static_cast<char>(0x30 + in.Next() % 16);
    // '$' is left out: rxvt ends CSI n $ with it, unlike the standard form.
    if (in.Next() % 4 == 0) {
        char middle = static_cast<char>(0x20 + in.Next() % 16);
        bytes += middle == '$' ? '!' : middle;
    }
}

Piece MakePiece(Reader& in) {
    Piece piece{"", false, 0, 0};
    switch (in.Next() % 7) {
        case 0: {  // a complete sequence
            piece.bytes = Introducer(in);
            AddParams(in, piece.bytes);
            char final = static_cast<char>(0x40 + in.Next() % 63);
            // ESC [ [ is the linux console's prefix of F1-F5, which takes one more byte.
            if (final == '[' && piece.bytes == "\x1b[") final = '\\';
            piece.bytes += final;
            piece.maxKeys = 1;
            break;
        }
        case 1:  // a sequence cut off by the timeout
            piece.bytes = Introducer(in);
            AddParams(in, piece.bytes);
            piece.timeout = true;
            break;
        case 2: {  // one byte other than Esc
            std::uint8_t byte = in.Next() & 0x7F;
            piece.bytes = std::string(1, static_cast<char>(byte == 0x1B ? 'x' : byte));
            piece.minKeys = piece.maxKeys = 1;
            break;
        }
        case 3:  // a lone Esc
            piece.bytes = "\x1b";
            piece.timeout = true;
            piece.minKeys = piece.maxKeys = 1;
            break;
        case 4: {  // broken UTF-8: a lead byte without all of its continuation bytes
            std::uint8_t lead = static_cast<std::uint8_t>(0xC2 + in.Next() % 0x33);
            int needed = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
            piece.bytes = std::string(1, static_cast<char>(lead));
            int given = in.Next() % needed;
            for (int i = 0; i < given; ++i) piece.bytes += static_cast<char>(0xA0 + in.Next() % 16);
            piece.timeout = true;
            break;
        }
        case 5: {  // Alt with a byte that starts no sequence
            std::uint8_t byte = in.Next() & 0x7F;
            if (byte == 0x1B || byte == '[' || byte == 'O') byte = 'q';
            piece.bytes = std::string("\x1b") + static_cast<char>(byte);
            piece.minKeys = piece.maxKeys = 1;
            break;
        }
        default: {  // anything, decoded on its own
            int count = 1 + in.Next() % 8;
            for (int i = 0; i < count; ++i) piece.bytes += static_cast<char>(in.Next());
            piece.timeout = in.Next() & 1;
            piece.maxKeys = count;
            break;
        }
    }
    return piece;
}

void TokenMode(Reader& in, TermKind kind, std::uint32_t timeout) {
    KeyDecoder stream(kind, timeout);
    std::vector<Key> expected, got;
    std::uint32_t now = 0;
    for (int pieces = 0; in.More() && pieces < 256; ++pieces) {
        Piece piece = MakePiece(in);
        KeyDecoder alone(kind, timeout);
        alone.Feed(piece.bytes.data(), piece.bytes.size(), 0);
        if (alone.Pending()) piece.timeout = true;  // a piece must not run into the next
        alone.Timeout(alone.Deadline());
        std::vector<Key> keys;
        Drain(alone, keys);
        Check(static_cast<int>(keys.size()) >= piece.minKeys, "a piece gives its key");
        Check(static_cast<int>(keys.size()) <= piece.maxKeys,
              "a broken or cut-off piece gives no typed characters");
        expected.insert(expected.end(), keys.begin(), keys.end());

        // The same piece in the stream, byte by byte with gaps up to the timeout.
        for (char c : piece.bytes) {
            stream.Feed(static_cast<std::uint8_t>(c), now);
            now += timeout ? in.Next() % (timeout + 1) : 0;
        }
        if (piece.timeout) {
            // Either the caller's poll runs out, or the next byte comes after the deadline.
            if (in.Next() & 1) stream.Timeout(stream.Deadline() + in.Next() % 4);
            else now = stream.Deadline() + 1 + in.Next() % 4;
            if (static_cast<std::int32_t>(now - stream.Deadline()) <= 0)
                now = stream.Deadline() + 1;
        }
        Drain(stream, got);
    }
    stream.Timeout(stream.Deadline());
    Drain(stream, got);
    Check(got == expected, "the stream decodes to the keys of its pieces");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Reader in{data + 1, size - 1};
    TermKind kind = kKinds[data[0] & 3];
    std::uint32_t timeout = kTimeouts[(data[0] >> 2) & 3];
    if (data[0] & 0x10) TokenMode(in, kind, timeout);
    else RawMode(in, kind, timeout);
    return 0;
}
