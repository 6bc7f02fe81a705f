// Assignment of plain 8.3 names and aliases within one directory.
#include "platform/fs_alias.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "platform/fs_names.h"

namespace zk::fs {

namespace {

// An 8.3 name as a fixed key: up to 12 characters, NUL-padded.
using DosKey = std::array<char, 12>;

DosKey KeyOf(const std::string& dos) {
    DosKey key{};
    std::memcpy(key.data(), dos.data(), std::min(dos.size(), key.size()));
    return key;
}

// The key's twelve bytes as two numbers, multiplied and mixed: a few multiplications that
// do not wait for one another, where a byte-at-a-time hash waits twelve times.
std::uint32_t HashOf(const DosKey& dos) {
    std::uint64_t low;
    std::uint32_t high;
    std::memcpy(&low, dos.data(), 8);
    std::memcpy(&high, dos.data() + 8, 4);
    std::uint64_t hash = low * 0x9E3779B97F4A7C15ull ^
                         (std::uint64_t{high} + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    hash ^= hash >> 29;
    hash *= 0xBF58476D1CE4E5B9ull;
    hash ^= hash >> 32;
    return static_cast<std::uint32_t>(hash);
}

constexpr std::uint32_t kNone = 0xFFFFFFFF;

// The byte order of two names (bytes unsigned), as string_view's compare gives it, eight
// bytes at a time: sorting a large directory's names compares them millions of times.
int CompareBytes(std::string_view a, std::string_view b) {
    std::size_t common = std::min(a.size(), b.size());
    std::size_t i = 0;
    for (; i + 8 <= common; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) {
            x = __builtin_bswap64(x);
            y = __builtin_bswap64(y);
            return x < y ? -1 : 1;
        }
    }
    for (; i < common; ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The 8.3 names held in the run, each with the entry that holds it: an open-addressing hash
// table in one block, built only while new names are given out. A slot keeps the holder and
// the name's hash, 8 bytes, not the name: where the hashes agree, the holder's own name,
// made again from the table, tells whether it is the name asked about. That is seldom (a
// name taken, or a hash shared by two names), and the table, the largest block of a large
// directory's naming, takes half the memory.
class Claims {
public:
    Claims(const DirTable& table, std::size_t expected) : table_(table) {
        std::size_t size = 64;
        while (size < 2 * expected) size *= 2;
        slots_.assign(size, Slot{});
    }
    // The entry that holds dos, or kNone. The slot found serves the Claim of the same name
    // that may follow (one look-up for the question and the claim).
    std::uint32_t Holder(const DosKey& dos) {
        last_ = Index(dos);
        return slots_[last_].holder;
    }
    // Makes holder the holder of dos, the name last asked about. The holder's name is dos
    // from now on: the caller gives it before asking about any other name.
    void Claim(const DosKey& /*dos, the name last asked about*/, std::uint32_t holder) {
        slots_[last_].hash = lastHash_;
        slots_[last_].holder = holder;
    }
    // Starts loading the first slot that Holder(dos) will look at: a large table misses the
    // cache on nearly every look-up, and the names asked about next are known ahead.
    void Prefetch(std::uint32_t hash) const { __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]); }

private:
    struct Slot {
        std::uint32_t hash = 0;        // of the name held
        std::uint32_t holder = kNone;  // the entry that holds it, or kNone
    };
    // Whether entry's name is dos.
    bool Holds(std::uint32_t entry, const DosKey& dos) {
        return table_.DosName(entry, name_) && KeyOf(name_) == dos;
    }
    // The slot of dos, or the empty slot where it belongs (the table is never more than
    // half full, so one is always found).
    std::size_t Index(const DosKey& dos) {
        const std::uint32_t hash = HashOf(dos);
        lastHash_ = hash;
        std::size_t mask = slots_.size() - 1;
        std::size_t i = hash & mask;
        while (slots_[i].holder != kNone && (slots_[i].hash != hash || !Holds(slots_[i].holder, dos))) {
            i = (i + 1) & mask;
        }
        return i;
    }
    const DirTable& table_;
    std::vector<Slot> slots_;
    std::size_t last_ = 0;
    std::uint32_t lastHash_ = 0;
    std::string name_;
};

// The first alias number that may still be free, for each run of alias numbers of one
// width that share their names' text: BASE~n.EXT keeps 7 - width characters of the base, so
// bases that agree on those share the numbers of that width. Every number of the run below
// its counter is held by some entry; counters only grow, since aliases are only added while
// names are given out. Shared counters let every number be asked about about once, where
// one counter per base would ask again about each number another base took.
class FirstFree {
public:
    static constexpr unsigned kWidths = 6;  // numbers up to 999999
    static unsigned Lowest(unsigned width) {
        unsigned n = 1;
        for (unsigned w = 1; w < width; ++w) n *= 10;
        return width == 1 ? 1 : n;
    }
    static unsigned Highest(unsigned width) { return Lowest(width + 1) - 1; }
    // The counter of the names of this width made from base and extension.
    unsigned& Of(const std::string& base, const std::string& extension, unsigned width) {
        // Names in byte order come in runs of one base and extension, each asking for the
        // counters of several widths: the run's are remembered.
        if (base != base_ || extension != extension_) {
            base_ = base;
            extension_ = extension;
            cached_.fill(kNoSlot);
        }
        if (cached_[width] == kNoSlot) {
            // The base's kept text, the width, a dot and the extension (at most 6 + 1 + 1 +
            // 3 characters): a base holds no dot, so the text tells every part apart.
            DosKey key{};
            std::size_t kept = std::min<std::size_t>(base.size(), 7 - width);
            std::memcpy(key.data(), base.data(), kept);
            key[kept] = static_cast<char>('0' + width);
            key[kept + 1] = '.';
            std::memcpy(key.data() + kept + 2, extension.data(),
                        std::min<std::size_t>(extension.size(), key.size() - kept - 2));
            std::size_t at = Counter(key);  // may grow the table, which forgets the run's
            cached_[width] = at;
        }
        unsigned& n = slots_[cached_[width]].n;
        if (n < Lowest(width)) n = Lowest(width);
        return n;
    }

private:
    // An open-addressing table of the counters, at most half full: a directory names many
    // aliases, and a node per counter would cost an allocation and a cache miss each.
    struct Slot {
        DosKey key{};
        unsigned n = 0;  // 0: the slot is free
    };
    static constexpr std::size_t kNoSlot = ~std::size_t{0};
    // The slot of key's counter, made when there is none.
    std::size_t Counter(const DosKey& key) {
        if (2 * (used_ + 1) > slots_.size()) Grow();
        std::size_t at = Place(slots_, key);
        if (slots_[at].n == 0) {
            slots_[at].key = key;
            slots_[at].n = 1;  // below every width's lowest number
            ++used_;
        }
        return at;
    }
    static std::size_t Place(const std::vector<Slot>& slots, const DosKey& key) {
        std::size_t mask = slots.size() - 1;
        std::size_t i = HashOf(key) & mask;
        while (slots[i].n != 0 && slots[i].key != key) i = (i + 1) & mask;
        return i;
    }
    void Grow() {
        std::vector<Slot> larger(slots_.empty() ? 64 : 2 * slots_.size());
        for (const Slot& slot : slots_) {
            if (slot.n != 0) larger[Place(larger, slot.key)] = slot;
        }
        slots_.swap(larger);
        cached_.fill(kNoSlot);
    }
    std::string base_, extension_;           // of the run whose counters are remembered
    std::array<std::size_t, kWidths + 1> cached_ = [] {
        std::array<std::size_t, kWidths + 1> none{};
        none.fill(kNoSlot);
        return none;
    }();
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

}  // namespace

// The claims kept in the table between namings: the holder of an 8.3 name is found among the
// entries whose name has its hash, each checked against its own 8.3 name.
class DirTable::KeptClaims {
public:
    explicit KeptClaims(DirTable& table) : table_(table) {}
    std::uint32_t Holder(const DosKey& dos) {
        hash_ = HashOf(dos);
        holder_ = kNone;
        std::vector<Claimed>& claimed = table_.claimed_;
        std::string name;
        for (auto at = std::lower_bound(claimed.begin(), claimed.end(), Claimed{hash_, 0});
             at != claimed.end() && at->hash == hash_; ++at) {
            std::size_t entry = table_.Find(table_.HostAt(at->host));
            if (entry < table_.Size() && table_.DosName(entry, name) && KeyOf(name) == dos) {
                holder_ = static_cast<std::uint32_t>(entry);
                break;
            }
        }
        return holder_;
    }
    void Claim(const DosKey& /*dos, the name last asked about*/, std::uint32_t holder) {
        std::vector<Claimed>& claimed = table_.claimed_;
        if (holder_ != kNone) {
            Claimed old{hash_, table_.HostOffset(holder_)};
            auto at = std::lower_bound(claimed.begin(), claimed.end(), old);
            if (at != claimed.end() && at->hash == old.hash && at->host == old.host) claimed.erase(at);
        }
        Claimed mine{hash_, table_.HostOffset(holder)};
        claimed.insert(std::lower_bound(claimed.begin(), claimed.end(), mine), mine);
        holder_ = holder;
    }
    void Prefetch(std::uint32_t /*hash*/) const {}

private:
    DirTable& table_;
    std::uint32_t hash_ = 0;
    std::uint32_t holder_ = kNone;
};

std::string_view DirTable::HostOfKey(std::uint32_t key) const {
    // A key that the table did not hand out names nothing.
    if (key >= hosts_.size()) return std::string_view();
    std::size_t header = HeaderOf(static_cast<unsigned char>(hosts_[key]));
    if (hosts_.size() - key < header) return std::string_view();
    std::string_view host = HostAt(key);
    if (hosts_.size() - key - header < host.size()) return std::string_view();
    return host;
}

void DirTable::AppendHost(std::string& arena, std::string_view host) {
    if (host.size() < kLongName) {
        arena.push_back(static_cast<char>(host.size()));
    } else {
        auto length = static_cast<std::uint32_t>(host.size());
        char header[5] = {static_cast<char>(kLongName)};
        std::memcpy(header + 1, &length, sizeof length);
        arena.append(header, sizeof header);
    }
    arena.append(host.data(), host.size());
}

std::size_t DirTable::PlaceOf(std::string_view host) const {
    std::size_t first = 0;
    std::size_t count = Size();
    while (count > 0) {
        std::size_t half = count / 2;
        if (CompareBytes(Host(first + half), host) < 0) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return first;
}

std::size_t DirTable::Find(std::string_view host) const {
    std::size_t place = PlaceOf(host);
    return place < Size() && Host(place) == host ? place : Size();
}

bool DirTable::DosName(std::size_t entry, std::string& dos) const {
    std::uint32_t alias = states_[entry].Alias();
    if (alias == kNoName) return false;
    std::string_view host = Host(entry);
    if (alias == kPlain) return PlainName(host, dos);
    std::string base, extension;
    AliasParts(host, base, extension);
    dos = AliasName(base, extension, alias);
    return true;
}

void DirTable::KeepEveryOffset() {
    if (!laidOut_) return;
    // The names stand one after another from the arena's start.
    offsets_.resize(Size());
    std::uint32_t offset = 0;
    for (std::uint32_t& entryOffset : offsets_) {
        entryOffset = offset;
        offset = NextHost(offset);
    }
    std::vector<std::uint32_t>().swap(marks_);
    laidOut_ = false;
}

std::string DirTable::Shown(std::string_view host) const {
    std::string dos;
    std::size_t entry = Find(host);
    if (entry == Size() || !DosName(entry, dos)) return std::string();
    return dos;
}

void DirTable::KeepClaims(bool allowed) {
    keepClaims_ = allowed;
    if (allowed) return;
    claimed_.clear();
    claimed_.shrink_to_fit();
    claimedKept_ = false;
}

void DirTable::BeginRead() {
    hostsBefore_ = hosts_.size();
    before_.resize(Size());
    for (std::size_t entry = 0; entry < Size(); ++entry) {
        before_[entry] = states_[entry].Flags();
        states_[entry].SetFlags(kUnlisted);  // not present
    }
    fresh_.clear();
}

void DirTable::CancelRead() {
    fresh_.clear();
    hosts_.resize(hostsBefore_);
    for (std::size_t entry = 0; entry < before_.size(); ++entry) states_[entry].SetFlags(before_[entry]);
    std::vector<std::uint8_t>().swap(before_);
}

void DirTable::Add(std::string_view host, ListedKind kind) {
    std::size_t entry = Find(host);
    if (entry < Size()) {
        states_[entry].SetKind(static_cast<std::uint8_t>(kind));
        states_[entry].SetPresent(true);
        return;
    }
    fresh_.push_back(Fresh{static_cast<std::uint32_t>(hosts_.size()), static_cast<std::uint8_t>(kind)});
    AppendHost(hosts_, host);
}

void DirTable::Leave(std::string_view host) {
    MergeFresh();  // a name added and gone before Assign is gone
    std::size_t entry = Find(host);
    if (entry < Size()) states_[entry].SetPresent(false);
}

namespace {

// A name added in a read, with eight of its bytes as one number, for sorting.
struct Keyed {
    std::uint64_t key;   // eight bytes of the name from the run's depth, zero-padded
    std::uint32_t host;  // offset in the arena
    std::uint8_t kind;
    std::uint8_t rest;   // the bytes left from the depth, 9 when more than eight
    bool operator<(const Keyed& other) const {
        if (key != other.key) return key < other.key;
        if (rest != other.rest) return rest < other.rest;
        return host < other.host;  // a name added twice: in the order of its additions
    }
};

// Sorts count names by key, rest and arena offset, where names of equal key and rest are
// already in the order of their offsets. Many names go by their bytes, a digit at a time
// from the last (each pass keeps the order of the one before, so the offsets' order holds
// among equals; a digit that all share costs no pass); few by comparison.
void SortKeyed(Keyed* names, std::size_t count, std::vector<Keyed>& scratch) {
    if (count < 512) {
        std::sort(names, names + count);
        return;
    }
    if (scratch.size() < count) scratch.resize(count);
    Keyed* from = names;
    Keyed* to = scratch.data();
    auto pass = [&](auto digit) {
        std::size_t places[256] = {};
        for (std::size_t i = 0; i < count; ++i) ++places[digit(from[i])];
        std::size_t at = 0;
        for (std::size_t& place : places) {
            if (place == count) return;  // one digit for all
            std::size_t n = place;
            place = at;
            at += n;
        }
        for (std::size_t i = 0; i < count; ++i) to[places[digit(from[i])]++] = from[i];
        std::swap(from, to);
    };
    pass([](const Keyed& name) { return name.rest; });
    for (unsigned shift = 0; shift < 64; shift += 8) {
        pass([shift](const Keyed& name) { return static_cast<unsigned char>(name.key >> shift); });
    }
    if (from != names) std::copy(from, from + count, names);
}

}  // namespace

// Sorts the names added since BeginRead into byte order and keeps one of each name, the
// place of its first addition with the kind of its last, in fresh_. The names are sorted by their first eight bytes as one number, then each
// run of names that share those by the next eight, and so on: the arena is read once per
// name and run instead of twice per comparison, which for a large directory misses the
// cache nearly every time.
void DirTable::SortFresh() {
    auto keyAt = [this](Keyed& keyed, std::size_t depth) {
        std::string_view host = HostAt(keyed.host);
        std::size_t left = host.size() > depth ? host.size() - depth : 0;
        unsigned char bytes[8] = {};
        if (left > 0) std::memcpy(bytes, host.data() + depth, std::min<std::size_t>(left, 8));
        std::uint64_t key;
        std::memcpy(&key, bytes, 8);
        keyed.key = __builtin_bswap64(key);
        keyed.rest = static_cast<std::uint8_t>(std::min<std::size_t>(left, 9));
    };
    std::vector<Keyed> keyed(fresh_.size());
    for (std::size_t i = 0; i < fresh_.size(); ++i) {
        keyed[i].host = fresh_[i].host;
        keyed[i].kind = fresh_[i].kind;
        keyAt(keyed[i], 0);
    }
    std::vector<Fresh>().swap(fresh_);  // its room is given back while the keys are sorted
    struct Run {
        std::size_t begin, end, depth;
    };
    std::vector<Run> runs{{0, keyed.size(), 0}};
    std::vector<Keyed> scratch;
    while (!runs.empty()) {
        Run run = runs.back();
        runs.pop_back();
        SortKeyed(keyed.data() + run.begin, run.end - run.begin, scratch);
        // Names that agree on these eight bytes and go on past them are ordered by the next.
        for (std::size_t i = run.begin; i < run.end;) {
            std::size_t j = i + 1;
            while (j < run.end && keyed[j].key == keyed[i].key && keyed[j].rest == keyed[i].rest) ++j;
            if (j - i > 1 && keyed[i].rest > 8) {
                for (std::size_t k = i; k < j; ++k) keyAt(keyed[k], run.depth + 8);
                runs.push_back(Run{i, j, run.depth + 8});
            }
            i = j;
        }
    }
    // Equal names now stand side by side, in the order of their additions. Keys of two
    // neighbours may come from different depths, so equal keys are only a hint, which the
    // names themselves confirm.
    fresh_.reserve(keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        bool same = !fresh_.empty() && keyed[i].rest <= 8 && keyed[i].key == keyed[i - 1].key &&
                    keyed[i].rest == keyed[i - 1].rest &&
                    HostAt(keyed[i].host) == HostAt(keyed[i - 1].host);
        if (same) {
            fresh_.back().kind = keyed[i].kind;
        } else {
            fresh_.push_back(Fresh{keyed[i].host, keyed[i].kind});
        }
    }
}

// Puts the host names added since BeginRead into the sorted entries, as present and not yet
// named. A name added twice is one entry; its second copy stays unused in the arena.
void DirTable::MergeFresh() {
    if (fresh_.empty()) return;
    // The arena grew by doubling while a large directory was read: up to half of it spare,
    // which the table would keep as long as it is cached. (A few names arriving leave it.)
    if (fresh_.size() * 8 > Size() && hosts_.capacity() - hosts_.size() > hosts_.size() / 8) {
        hosts_.shrink_to_fit();
    }
    SortFresh();
    if (Size() == 0) {
        // The directory's first read: no host key has been handed out yet, so the arena is
        // laid out again in the names' order (the second copy of a name added twice goes).
        // Every pass over the entries then reads it front to back instead of all over, and
        // every fourth offset is enough to find the others.
        std::size_t bytes = 0;
        for (const Fresh& fresh : fresh_) {
            std::size_t length = HostAt(fresh.host).size();
            bytes += HeaderOf(length) + length;
        }
        std::string sorted;
        sorted.reserve(bytes);
        states_.reserve(fresh_.size());
        marks_.reserve((fresh_.size() + kMarkEvery - 1) / kMarkEvery);
        for (std::size_t entry = 0; entry < fresh_.size(); ++entry) {
            if (entry % kMarkEvery == 0) marks_.push_back(static_cast<std::uint32_t>(sorted.size()));
            AppendHost(sorted, HostAt(fresh_[entry].host));
            states_.emplace_back(fresh_[entry].kind);
        }
        hosts_.swap(sorted);
        laidOut_ = true;
        std::vector<Fresh>().swap(fresh_);
        return;
    }
    KeepEveryOffset();
    if (fresh_.size() * 8 <= Size()) {
        // A few names into many: each goes into its place.
        for (const Fresh& fresh : fresh_) {
            auto place = static_cast<std::ptrdiff_t>(PlaceOf(HostAt(fresh.host)));
            offsets_.insert(offsets_.begin() + place, fresh.host);
            states_.insert(states_.begin() + place, State(fresh.kind));
        }
        fresh_.clear();
        return;
    }
    std::vector<std::uint32_t> offsets;
    std::vector<State> states;
    offsets.reserve(Size() + fresh_.size());
    states.reserve(Size() + fresh_.size());
    std::size_t old = 0;
    for (const Fresh& fresh : fresh_) {
        while (old < Size() && CompareBytes(HostAt(offsets_[old]), HostAt(fresh.host)) < 0) {
            offsets.push_back(offsets_[old]);
            states.push_back(states_[old]);
            ++old;
        }
        offsets.push_back(fresh.host);
        states.emplace_back(fresh.kind);
    }
    offsets.insert(offsets.end(), offsets_.begin() + static_cast<std::ptrdiff_t>(old), offsets_.end());
    states.insert(states.end(), states_.begin() + static_cast<std::ptrdiff_t>(old), states_.end());
    offsets_ = std::move(offsets);
    states_ = std::move(states);
    fresh_.clear();
    fresh_.shrink_to_fit();
}

// Fewer new names than one in this many named ones are named through the kept claims.
constexpr std::size_t kFewNames = 8;

void DirTable::Assign() {
    std::vector<std::uint8_t>().swap(before_);  // the read is whole: nothing to go back to
    MergeFresh();
    // The present entries without a name, in byte order.
    std::vector<std::uint32_t> unnamed;
    std::size_t named = 0;
    for (std::size_t entry = 0; entry < Size(); ++entry) {
        if (states_[entry].Alias() != kNoName) ++named;
    }
    unnamed.reserve(Size() - named);  // at once: a list grown by doubling peaks at 3 x
    for (std::size_t entry = 0; entry < Size(); ++entry) {
        if (states_[entry].Alias() == kNoName && states_[entry].Present()) {
            unnamed.push_back(static_cast<std::uint32_t>(entry));
        }
    }
    if (unnamed.empty()) return;

    std::string dos;
    if (keepClaims_ && unnamed.size() * kFewNames <= named) {
        // A few names arriving (a directory the run follows, a file saved beside others):
        // the claims are kept from one naming to the next instead of built over the whole
        // table each time.
        if (!claimedKept_) {
            claimed_.clear();
            claimed_.reserve(named);
            for (std::size_t entry = 0; entry < Size(); ++entry) {
                if (DosName(entry, dos)) claimed_.push_back(Claimed{HashOf(KeyOf(dos)), HostOffset(entry)});
            }
            std::sort(claimed_.begin(), claimed_.end());
            claimedKept_ = true;
        }
        KeptClaims claims(*this);
        NameUnnamed(claims, unnamed, false);
        return;
    }
    // Many names at once: the claims are built for this naming alone.
    claimed_.clear();
    claimed_.shrink_to_fit();
    claimedKept_ = false;
    Claims claims(*this, named + unnamed.size());
    for (std::size_t entry = 0; entry < Size(); ++entry) {
        if (DosName(entry, dos)) {
            DosKey key = KeyOf(dos);
            claims.Holder(key);
            claims.Claim(key, static_cast<std::uint32_t>(entry));
        }
    }
    NameUnnamed(claims, unnamed, named == 0);
}

template <typename Claims>
void DirTable::NameUnnamed(Claims& claims, const std::vector<std::uint32_t>& unnamed,
                           bool noneNamed) {
    std::string dos;
    // Gives the entry the name key, whose holder was just asked; an entry that held it loses it.
    auto give = [&](std::uint32_t holder, const DosKey& key, std::uint32_t entry, std::uint32_t alias) {
        claims.Claim(key, entry);
        if (holder != kNone) states_[holder].SetAlias(kNoName);
        states_[entry].SetAlias(alias);
    };

    // Plain names: those already in upper case first, then their case variants, each in
    // byte order.
    enum : unsigned char { kAliased, kUpper, kVariant };
    std::vector<unsigned char> kind(unnamed.size(), kAliased);
    std::vector<std::uint32_t> hashes(unnamed.size());  // of the plain names, for the prefetch
    for (std::size_t i = 0; i < unnamed.size(); ++i) {
        if (PlainName(Host(unnamed[i]), dos)) {
            kind[i] = dos == Host(unnamed[i]) ? kUpper : kVariant;
            hashes[i] = HashOf(KeyOf(dos));
        }
    }
    std::vector<std::uint32_t> aliased;
    // Whether a plain name given here has the form of an alias: until one has, and when no
    // entry was named before, no alias can be held but by the aliases given here, which
    // the counters pass by.
    bool tildeGiven = false;
    constexpr int kAhead = 16;  // names whose slots are being loaded while one is looked up
    for (unsigned char pass : {kUpper, kVariant}) {
        std::size_t ahead = 0;
        auto prefetchOne = [&] {
            for (; ahead < unnamed.size(); ++ahead) {
                if (kind[ahead] != pass) continue;
                claims.Prefetch(hashes[ahead]);
                ++ahead;
                return;
            }
        };
        for (int k = 0; k < kAhead; ++k) prefetchOne();
        for (std::size_t i = 0; i < unnamed.size(); ++i) {
            if (kind[i] != pass) continue;
            prefetchOne();
            PlainName(Host(unnamed[i]), dos);
            DosKey key = KeyOf(dos);
            std::uint32_t holder = claims.Holder(key);
            if (holder != kNone && states_[holder].Present()) {
                aliased.push_back(unnamed[i]);
            } else {
                give(holder, key, unnamed[i], kPlain);
                tildeGiven = tildeGiven || std::memchr(key.data(), '~', key.size()) != nullptr;
            }
        }
    }
    for (std::size_t i = 0; i < unnamed.size(); ++i) {
        if (kind[i] == kAliased) aliased.push_back(unnamed[i]);
    }
    std::sort(aliased.begin(), aliased.end());

    // Aliases, in byte order: the first number that no entry of the run has held.
    FirstFree firstFree;
    std::string base, extension;
    const bool free = noneNamed && !tildeGiven;
    for (std::uint32_t entry : aliased) {
        AliasParts(Host(entry), base, extension);
        bool given = false;
        for (unsigned width = 1; width <= FirstFree::kWidths && !given; ++width) {
            unsigned& n = firstFree.Of(base, extension, width);
            if (free && n <= FirstFree::Highest(width)) {
                states_[entry].SetAlias(n++);
                given = true;
                break;
            }
            for (; n <= FirstFree::Highest(width); ++n) {
                DosKey key = KeyOf(AliasName(base, extension, n));
                if (claims.Holder(key) == kNone) {
                    give(kNone, key, entry, n);
                    ++n;  // held now
                    given = true;
                    break;
                }
            }
        }
        // A million names on one base: left without a name.
    }
}

std::vector<NamedEntry> AssignNames(DirTable& table, const std::vector<std::string>& names) {
    table.BeginRead();
    for (const std::string& host : names) table.Add(host);
    table.Assign();
    std::vector<NamedEntry> out;
    std::string dos;
    for (std::size_t entry = 0; entry < table.Size(); ++entry) {
        if (table.Present(entry) && table.DosName(entry, dos)) {
            out.push_back({std::string(table.Host(entry)), dos});
        }
    }
    std::sort(out.begin(), out.end(),
              [](const NamedEntry& a, const NamedEntry& b) { return a.dos < b.dos; });
    return out;
}

}  // namespace zk::fs
