// The 8.3 names of one host directory's entries: plain names and aliases, assigned from the
// directory's names alone and remembered for the rest of the run.
//
// Assignment, for the names that the table has not seen before, in an order that depends
// only on the names: first the names that are valid 8.3 when upper-cased (a name already in
// upper case before its case variants, then byte order), each taking its upper-cased form
// unless a present entry holds that name; then, in byte order, every other name and the
// losers of those collisions, each taking the first alias BASE~n.EXT that no entry of this
// run has held. A name seen before keeps the name it was given. An alias stays reserved
// after its file has gone, so that a stale listing can never name another file; only a host
// name that is itself that 8.3 name may take it over then.
//
// The table is kept small, since it lives for the whole run: each host name once, in one
// arena, and its 8.3 name as a number (a plain name is its host name's upper case, an alias
// is BASE~n.EXT with BASE and EXT taken from the host name again). Besides the names seen in
// the run it knows which of them the last read of the directory found present.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace zk::fs {

class DirTable {
public:
    // Reading the directory: BeginRead, Add for every host name read, then Assign, which
    // names the new ones. The entries present are then those added since BeginRead.
    void BeginRead();
    // Ends a read that failed part-way: the table is as it was before BeginRead, so that
    // nothing (no entry gone, no name given) is taken from a listing that is not whole.
    void CancelRead();
    // kind: what the read listed the entry as, of its own type (not a link's): a regular
    // file, a directory, or not told (a link, a type the read did not give); a name that
    // arrives by a change report is added without it.
    enum class ListedKind : std::uint8_t { Unknown, Regular, Directory };
    void Add(std::string_view host, ListedKind kind);
    void Add(std::string_view host, bool regular = false) {
        Add(host, regular ? ListedKind::Regular : ListedKind::Unknown);
    }
    void Assign();
    // Following the directory's changes instead of reading it again: Add for a host name
    // that arrived, Leave for one that went, then Assign, which names the new ones just as a
    // read of the directory as it is now would.
    void Leave(std::string_view host);

    // Entries are numbered 0 to Size() - 1 in the byte order of their host names.
    std::size_t Size() const { return states_.size(); }
    bool Present(std::size_t entry) const { return states_[entry].Present(); }
    // Whether the entry was added as a regular file since it last arrived.
    bool ListedRegular(std::size_t entry) const { return Listed(entry) == ListedKind::Regular; }
    ListedKind Listed(std::size_t entry) const { return static_cast<ListedKind>(states_[entry].Kind()); }
    std::string_view Host(std::size_t entry) const { return HostAt(HostOffset(entry)); }
    // The entry's 8.3 name; false when it has none (its name went to another host name, or
    // a million names on one base left it without one).
    bool DosName(std::size_t entry, std::string& dos) const;
    // A number for the entry's host name that stays while the table grows (entry numbers
    // move when names arrive), and the host name of such a number.
    std::uint32_t HostKey(std::size_t entry) const { return HostOffset(entry); }
    std::string_view HostOfKey(std::uint32_t key) const;
    // The entry of a host name, or Size() when the table has not seen it.
    std::size_t Find(std::string_view host) const;
    // The 8.3 name of a host name, "" when it has none (for tests and diagnostics).
    std::string Shown(std::string_view host) const;
    // Whether a few names arriving in a large table may be named through the kept claims
    // (true by default); tests turn it off to compare with naming over the whole table.
    void KeepClaims(bool allowed);

private:
    static constexpr std::uint32_t kPlain = 0;         // shows as its upper case
    static constexpr std::uint32_t kNoName = 0xFFFFF;  // not named (yet, or any more)
    static constexpr std::uint8_t kUnlisted = 0;       // ListedKind::Unknown
    // What the table knows of an entry besides its host name, in three bytes: its 8.3 name
    // as a number (kPlain, kNoName or the alias number, which stays below a million), the
    // ListedKind it was last added as, and whether the last read found it.
    class State {
    public:
        explicit State(std::uint8_t kind) { Set(kNoName, kind, true); }
        std::uint32_t Alias() const { return Packed() & 0xFFFFF; }
        std::uint8_t Kind() const { return static_cast<std::uint8_t>((Packed() >> 20) & 3); }
        bool Present() const { return ((Packed() >> 22) & 1) != 0; }
        // The kind and the presence as one number, and back, for a read that is cancelled.
        std::uint8_t Flags() const { return static_cast<std::uint8_t>(Packed() >> 20); }
        void SetFlags(std::uint8_t flags) { Set(Alias(), flags & 3, (flags & 4) != 0); }
        void SetAlias(std::uint32_t alias) { Set(alias, Kind(), Present()); }
        void SetKind(std::uint8_t kind) { Set(Alias(), kind, Present()); }
        void SetPresent(bool present) { Set(Alias(), Kind(), present); }

    private:
        std::uint32_t Packed() const {
            return bytes_[0] | (std::uint32_t{bytes_[1]} << 8) | (std::uint32_t{bytes_[2]} << 16);
        }
        void Set(std::uint32_t alias, std::uint8_t kind, bool present) {
            std::uint32_t packed = (alias & 0xFFFFF) | (std::uint32_t{kind & 3u} << 20) |
                                   (present ? 1u << 22 : 0u);
            bytes_[0] = static_cast<unsigned char>(packed);
            bytes_[1] = static_cast<unsigned char>(packed >> 8);
            bytes_[2] = static_cast<unsigned char>(packed >> 16);
        }
        unsigned char bytes_[3];
    };
    static_assert(sizeof(State) == 3, "an entry's state takes three bytes");
    // The offset of an entry's host name (its length) in hosts_. A table made by one read
    // holds the names in the entries' order, one after another: the offset of every fourth
    // entry is kept and the others are found from it by their lengths (a byte a name, not
    // four). A table that names have arrived in since keeps every entry's offset.
    static constexpr std::size_t kMarkEvery = 4;
    std::uint32_t HostOffset(std::size_t entry) const {
        if (!laidOut_) return offsets_[entry];
        std::uint32_t offset = marks_[entry / kMarkEvery];
        for (std::size_t left = entry % kMarkEvery; left > 0; --left) offset = NextHost(offset);
        return offset;
    }
    // The offset of the name that follows the one at offset in the arena.
    std::uint32_t NextHost(std::uint32_t offset) const {
        std::size_t length = HostAt(offset).size();
        return static_cast<std::uint32_t>(offset + HeaderOf(length) + length);
    }
    // From marks to an offset for every entry, before names are put between them.
    void KeepEveryOffset();
    // The host name whose length stands at offset: one byte below 255, else 255 and four
    // bytes (no host allows names that long, but the table takes any name it is given).
    std::string_view HostAt(std::uint32_t offset) const {
        const char* at = hosts_.data() + offset;
        std::size_t length = static_cast<unsigned char>(*at);
        if (length < kLongName) return std::string_view(at + 1, length);
        std::uint32_t longLength;
        std::memcpy(&longLength, at + 1, sizeof longLength);
        return std::string_view(at + 5, longLength);
    }
    static constexpr unsigned char kLongName = 0xFF;
    // The bytes before a name of that length (also for the first of them, read as a length).
    static constexpr std::size_t HeaderOf(std::size_t length) { return length < kLongName ? 1 : 5; }
    static void AppendHost(std::string& arena, std::string_view host);
    // The first entry whose host name is not before host in byte order (Size() when none).
    std::size_t PlaceOf(std::string_view host) const;
    void MergeFresh();
    void SortFresh();
    // Gives the unnamed present entries their names; Claims answers which entry holds an
    // 8.3 name and records a new holder; noneNamed: no entry had a name before this naming.
    template <typename Claims>
    void NameUnnamed(Claims& claims, const std::vector<std::uint32_t>& unnamed, bool noneNamed);
    class KeptClaims;

    // Every host name seen, each as its length and its bytes: a name's length is known
    // without a scan for its end, and names are compared a word at a time.
    std::string hosts_;
    // The entries, sorted by host name: their states, and their host names' offsets (all of
    // them, or every fourth while laidOut_).
    std::vector<State> states_;
    std::vector<std::uint32_t> offsets_;
    std::vector<std::uint32_t> marks_;
    bool laidOut_ = false;
    struct Fresh {
        std::uint32_t host;  // offset in hosts_
        std::uint8_t kind;   // a ListedKind
    };
    std::vector<Fresh> fresh_;         // host names added since BeginRead, unknown before
    // What BeginRead found, for CancelRead: the arena's size and each entry's kind and
    // presence (State::Flags).
    std::size_t hostsBefore_ = 0;
    std::vector<std::uint8_t> before_;
    // The 8.3 names held, kept between namings once a few names have arrived in a large
    // table: (hash of the 8.3 name, host offset) for every named entry, sorted. Kept only
    // while every naming goes through it; naming many names at once drops it.
    struct Claimed {
        std::uint32_t hash;
        std::uint32_t host;
        bool operator<(const Claimed& other) const {
            return hash != other.hash ? hash < other.hash : host < other.host;
        }
    };
    std::vector<Claimed> claimed_;
    bool claimedKept_ = false;
    bool keepClaims_ = true;
};

struct NamedEntry {
    std::string host;
    std::string dos;
};

// Reads the given names as the directory's present host names and gives each its 8.3 name;
// the result is sorted by the 8.3 names.
std::vector<NamedEntry> AssignNames(DirTable& table, const std::vector<std::string>& names);

}  // namespace zk::fs
