// The video and keyboard services: each one asks the program's console.
#include "platform/console.h"

namespace zk {

namespace {

// Stands in until a program sets its console: nothing can be opened.
class NoConsole : public Console {
public:
    Result Open() override { return kErrInvalidHandle; }
    // Does nothing, so code that calls PlatConsole().Close() needs no check for whether a console
    // was set.
    void Close() override {}
    Result GetMode(VideoMode&) override { return kErrInvalidHandle; }
    Result WriteCellStr(const std::uint8_t*, std::uint16_t, std::uint16_t,
                        std::uint16_t) override {
        return kErrInvalidHandle;
    }
    Result ReadCellStr(std::uint8_t*, std::uint16_t& len, std::uint16_t, std::uint16_t) override {
        // No cells were read, and the length tells the caller so.
        len = 0;
        return kErrInvalidHandle;
    }
    Result SetCurPos(std::uint16_t, std::uint16_t) override { return kErrInvalidHandle; }
    Result GetCurPos(std::uint16_t&, std::uint16_t&) override { return kErrInvalidHandle; }
    Result GetCurType(CursorType&) override { return kErrInvalidHandle; }
    Result SetCurType(const CursorType&) override { return kErrInvalidHandle; }
    Result CharIn(KeyRecord& key, std::uint16_t) override {
        // An empty record keeps a caller that ignores the result from acting on an old key.
        key = KeyRecord{};
        return kErrInvalidHandle;
    }
    Result Peek(KeyRecord& key) override {
        key = KeyRecord{};
        return kErrInvalidHandle;
    }
    Result FlushKeys() override { return kErrInvalidHandle; }
    void Bell() override {}
};

NoConsole noConsole;
Console* current = &noConsole;

// The logical video buffer of VioGetBuf: the programs run in protected mode and copy the
// screen into a private block, so this buffer only has to exist and have the screen's size.
std::uint8_t logicalBuffer[80 * 200 * 2];

}  // namespace

// Only the pointer is kept and nothing here deletes the object, so it must outlive its use, or be
// replaced first, for example by passing null.
void PlatSetConsole(Console* console) { current = console ? console : &noConsole; }
Console& PlatConsole() { return *current; }

// Both outputs are set only after the console has opened and given its mode. The length counts two
// bytes for each cell, so 25 rows of 80 columns give 4000.
Result VioGetBuf(std::uint8_t** buffer, std::uint16_t* length, HVio) {
    VideoMode mode;
    if (Result r = current->Open()) return r;
    if (Result r = current->GetMode(mode)) return r;
    *buffer = logicalBuffer;
    *length = static_cast<std::uint16_t>(mode.rows * mode.columns * 2);
    return 0;
}

// Like the other Vio and Kbd functions here, this opens the console first, so programs need no
// opening call of their own. A console's Open must therefore accept being called while already
// open, and a service used after Close opens it again. The handle is ignored, as there is one
// current console.
Result VioGetMode(VideoMode* mode, HVio) {
    if (Result r = current->Open()) return r;
    return current->GetMode(*mode);
}

Result VioReadCellStr(std::uint8_t* cells, std::uint16_t* length, std::uint16_t row,
                      std::uint16_t col, HVio) {
    // The length is both input and output: it goes in as the request and comes back as what was
    // read. ReadCellStr is not reached when opening fails, so it is zeroed here.
    if (Result r = current->Open()) {
        *length = 0;
        return r;
    }
    return current->ReadCellStr(cells, *length, row, col);
}

Result VioWrtCellStr(const std::uint8_t* cells, std::uint16_t length, std::uint16_t row,
                     std::uint16_t col, HVio) {
    if (Result r = current->Open()) return r;
    return current->WriteCellStr(cells, length, row, col);
}

Result VioWrtCellCodes(const std::uint8_t* cells, const char32_t* codes, std::uint16_t length,
                       std::uint16_t row, std::uint16_t col, HVio) {
    if (Result r = current->Open()) return r;
    return current->WriteCellCodes(cells, codes, length, row, col);
}

Result VioSetCurPos(std::uint16_t row, std::uint16_t col, HVio) {
    if (Result r = current->Open()) return r;
    return current->SetCurPos(row, col);
}

Result VioGetCurPos(std::uint16_t* row, std::uint16_t* col, HVio) {
    // The pointers become references, so neither may be null once the console is open.
    if (Result r = current->Open()) return r;
    return current->GetCurPos(*row, *col);
}

Result VioGetCurType(CursorType* type, HVio) {
    if (Result r = current->Open()) return r;
    return current->GetCurType(*type);
}

Result VioSetCurType(const CursorType* type, HVio) {
    if (Result r = current->Open()) return r;
    return current->SetCurType(*type);
}

Result KbdCharIn(KeyRecord* key, std::uint16_t wait, HKbd) {
    // CharIn cannot clear the record when opening fails, so that happens here. The wait value is
    // passed on as given.
    if (Result r = current->Open()) {
        *key = KeyRecord{};
        return r;
    }
    return current->CharIn(*key, wait);
}

Result KbdPeek(KeyRecord* key, HKbd) {
    // Cleared as in KbdCharIn, so a failed peek does not look like a waiting key.
    if (Result r = current->Open()) {
        *key = KeyRecord{};
        return r;
    }
    return current->Peek(*key);
}

Result KbdFlushBuffer(HKbd) {
    if (Result r = current->Open()) return r;
    return current->FlushKeys();
}

}  // namespace zk
