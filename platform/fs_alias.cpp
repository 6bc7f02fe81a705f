// Assignment of plain 8.3 names and aliases within one directory.
#include "platform/fs_alias.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_map>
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

std::uint32_t HashOf(const DosKey& dos) {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (char c : dos) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

constexpr std::uint32_t kNone = 0xFFFFFFFF;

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
    void Claim(const DosKey& dos, std::uint32_t holder) {
        slots_[last_].hash = HashOf(dos);
        slots_[last_].holder = holder;
    }
    // Starts loading the first slot that Holder(dos) will look at: a large table misses the
    // cache on nearly every look-up, and the names asked about next are known ahead.
    void Prefetch(const DosKey& dos) const {
        __builtin_prefetch(&slots_[HashOf(dos) & (slots_.size() - 1)]);
    }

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
        // The base's kept text, the width, a dot and the extension: a base holds no dot,
        // so the text tells every part apart.
        key_.assign(base, 0, std::min<std::size_t>(base.size(), 7 - width));
        key_ += static_cast<char>('0' + width);
        key_ += '.';
        key_ += extension;
        unsigned& n = counters_[key_];
        if (n < Lowest(width)) n = Lowest(width);
        return n;
    }

private:
    std::unordered_map<std::string, unsigned> counters_;
    std::string key_;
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
            Claimed old{hash_, table_.names_[holder_].host};
            auto at = std::lower_bound(claimed.begin(), claimed.end(), old);
            if (at != claimed.end() && at->hash == old.hash && at->host == old.host) claimed.erase(at);
        }
        Claimed mine{hash_, table_.names_[holder].host};
        claimed.insert(std::lower_bound(claimed.begin(), claimed.end(), mine), mine);
        holder_ = holder;
    }
    void Prefetch(const DosKey& /*dos*/) const {}

private:
    DirTable& table_;
    std::uint32_t hash_ = 0;
    std::uint32_t holder_ = kNone;
};

std::string_view DirTable::HostAt(std::uint32_t offset) const {
    return std::string_view(hosts_.c_str() + offset);
}

std::string_view DirTable::Host(std::size_t entry) const { return HostAt(names_[entry].host); }

std::size_t DirTable::PlaceOf(std::string_view host) const {
    auto it = std::lower_bound(names_.begin(), names_.end(), host,
                               [&](const Name& name, std::string_view wanted) {
                                   return HostAt(name.host) < wanted;
                               });
    return static_cast<std::size_t>(it - names_.begin());
}

std::size_t DirTable::Find(std::string_view host) const {
    std::size_t place = PlaceOf(host);
    return place < names_.size() && HostAt(names_[place].host) == host ? place : names_.size();
}

bool DirTable::DosName(std::size_t entry, std::string& dos) const {
    const Name& name = names_[entry];
    if (name.alias == kNoName) return false;
    std::string_view host = HostAt(name.host);
    if (name.alias == kPlain) return PlainName(host, dos);
    std::string base, extension;
    AliasParts(host, base, extension);
    dos = AliasName(base, extension, name.alias);
    return true;
}

std::string DirTable::Shown(std::string_view host) const {
    std::string dos;
    std::size_t entry = Find(host);
    if (entry == names_.size() || !DosName(entry, dos)) return std::string();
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
    presentBefore_.swap(present_);
    kindsBefore_.swap(kinds_);
    present_.assign(names_.size(), false);
    kinds_.assign(names_.size(), kUnlisted);
    fresh_.clear();
}

void DirTable::CancelRead() {
    fresh_.clear();
    hosts_.resize(hostsBefore_);
    present_.swap(presentBefore_);
    kinds_.swap(kindsBefore_);
    presentBefore_.clear();
    kindsBefore_.clear();
}

void DirTable::Add(std::string_view host, ListedKind kind) {
    std::size_t entry = Find(host);
    if (entry < names_.size()) {
        present_[entry] = true;
        kinds_[entry] = static_cast<std::uint8_t>(kind);
        return;
    }
    fresh_.push_back(Fresh{static_cast<std::uint32_t>(hosts_.size()), static_cast<std::uint8_t>(kind)});
    hosts_.append(host.data(), host.size());
    hosts_.push_back('\0');
}

void DirTable::Leave(std::string_view host) {
    MergeFresh();  // a name added and gone before Assign is gone
    std::size_t entry = Find(host);
    if (entry < names_.size()) present_[entry] = false;
}

// Puts the host names added since BeginRead into the sorted entries, as present and not yet
// named. A name added twice is one entry; its second copy stays unused in the arena.
void DirTable::MergeFresh() {
    if (fresh_.empty()) return;
    // strcmp orders bytes as unsigned, as string_view does.
    auto compare = [&](std::uint32_t a, std::uint32_t b) {
        return std::strcmp(hosts_.c_str() + a, hosts_.c_str() + b);
    };
    // Of a name added twice the last addition says what it is.
    std::stable_sort(fresh_.begin(), fresh_.end(),
                     [&](const Fresh& a, const Fresh& b) { return compare(a.host, b.host) < 0; });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < fresh_.size(); ++i) {
        if (kept > 0 && compare(fresh_[kept - 1].host, fresh_[i].host) == 0) {
            fresh_[kept - 1].kind = fresh_[i].kind;
        } else {
            fresh_[kept++] = fresh_[i];
        }
    }
    fresh_.resize(kept);
    if (fresh_.size() * 8 <= names_.size()) {
        // A few names into many: each goes into its place.
        for (const Fresh& fresh : fresh_) {
            auto place = static_cast<std::ptrdiff_t>(PlaceOf(HostAt(fresh.host)));
            names_.insert(names_.begin() + place, Name{fresh.host, kNoName});
            present_.insert(present_.begin() + place, true);
            kinds_.insert(kinds_.begin() + place, fresh.kind);
        }
        fresh_.clear();
        return;
    }
    std::vector<Name> merged;
    std::vector<bool> present;
    std::vector<std::uint8_t> kinds;
    merged.reserve(names_.size() + fresh_.size());
    present.reserve(names_.size() + fresh_.size());
    kinds.reserve(names_.size() + fresh_.size());
    std::size_t old = 0;
    for (const Fresh& fresh : fresh_) {
        while (old < names_.size() && compare(names_[old].host, fresh.host) < 0) {
            merged.push_back(names_[old]);
            present.push_back(present_[old]);
            kinds.push_back(kinds_[old]);
            ++old;
        }
        merged.push_back(Name{fresh.host, kNoName});
        present.push_back(true);
        kinds.push_back(fresh.kind);
    }
    for (; old < names_.size(); ++old) {
        merged.push_back(names_[old]);
        present.push_back(present_[old]);
        kinds.push_back(kinds_[old]);
    }
    names_ = std::move(merged);
    present_ = std::move(present);
    kinds_ = std::move(kinds);
    fresh_.clear();
    fresh_.shrink_to_fit();
    // The arena grew by doubling while a large directory was read: up to half of it spare,
    // which the table would keep as long as it is cached.
    if (hosts_.capacity() - hosts_.size() > hosts_.size() / 8) hosts_.shrink_to_fit();
}

// Fewer new names than one in this many named ones are named through the kept claims.
constexpr std::size_t kFewNames = 8;

void DirTable::Assign() {
    MergeFresh();
    // The present entries without a name, in byte order.
    std::vector<std::uint32_t> unnamed;
    std::size_t named = 0;
    for (std::size_t entry = 0; entry < names_.size(); ++entry) {
        if (names_[entry].alias != kNoName) ++named;
    }
    unnamed.reserve(names_.size() - named);  // at once: a list grown by doubling peaks at 3 x
    for (std::size_t entry = 0; entry < names_.size(); ++entry) {
        if (names_[entry].alias == kNoName && present_[entry]) {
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
            for (std::size_t entry = 0; entry < names_.size(); ++entry) {
                if (DosName(entry, dos)) claimed_.push_back(Claimed{HashOf(KeyOf(dos)), names_[entry].host});
            }
            std::sort(claimed_.begin(), claimed_.end());
            claimedKept_ = true;
        }
        KeptClaims claims(*this);
        NameUnnamed(claims, unnamed);
        return;
    }
    // Many names at once: the claims are built for this naming alone.
    claimed_.clear();
    claimed_.shrink_to_fit();
    claimedKept_ = false;
    Claims claims(*this, named + unnamed.size());
    for (std::size_t entry = 0; entry < names_.size(); ++entry) {
        if (DosName(entry, dos)) {
            DosKey key = KeyOf(dos);
            claims.Holder(key);
            claims.Claim(key, static_cast<std::uint32_t>(entry));
        }
    }
    NameUnnamed(claims, unnamed);
}

template <typename Claims>
void DirTable::NameUnnamed(Claims& claims, const std::vector<std::uint32_t>& unnamed) {
    std::string dos;
    // Gives the entry the name key, whose holder was just asked; an entry that held it loses it.
    auto give = [&](std::uint32_t holder, const DosKey& key, std::uint32_t entry, std::uint32_t alias) {
        claims.Claim(key, entry);
        if (holder != kNone) names_[holder].alias = kNoName;
        names_[entry].alias = alias;
    };

    // Plain names: those already in upper case first, then their case variants, each in
    // byte order.
    enum : unsigned char { kAliased, kUpper, kVariant };
    std::vector<unsigned char> kind(unnamed.size(), kAliased);
    for (std::size_t i = 0; i < unnamed.size(); ++i) {
        if (PlainName(Host(unnamed[i]), dos)) kind[i] = dos == Host(unnamed[i]) ? kUpper : kVariant;
    }
    std::vector<std::uint32_t> aliased;
    constexpr int kAhead = 8;  // names whose slots are being loaded while one is looked up
    std::string next;
    for (unsigned char pass : {kUpper, kVariant}) {
        std::size_t ahead = 0;
        auto prefetchOne = [&] {
            for (; ahead < unnamed.size(); ++ahead) {
                if (kind[ahead] != pass) continue;
                PlainName(Host(unnamed[ahead]), next);
                claims.Prefetch(KeyOf(next));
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
            if (holder != kNone && present_[holder]) {
                aliased.push_back(unnamed[i]);
            } else {
                give(holder, key, unnamed[i], kPlain);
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
    for (std::uint32_t entry : aliased) {
        AliasParts(Host(entry), base, extension);
        bool given = false;
        for (unsigned width = 1; width <= FirstFree::kWidths && !given; ++width) {
            unsigned& n = firstFree.Of(base, extension, width);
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
