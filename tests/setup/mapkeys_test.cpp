// Every key of the map key-name table that a terminal can send reaches the map editor with its
// code: the terminal's bytes through the key decoder, the records through KeyReadMarked.
// Keys that terminals cannot tell apart without the kitty keyboard protocol come through
// that protocol; the one key no terminal form gives is named.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "platform/console.h"
#include "tests/support/memory_console.h"
#include "platform/keydecoder.h"
#include "setup/keymap.h"
#include "toolkit/toolkit.h"

namespace zk::test {
namespace {

// The code KeyReadMarked gives for what a terminal sends (a lone Esc prefix times out).
KeyCode Marked(const std::string& bytes, TermKind kind = TermKind::Xterm) {
    KeyDecoder decoder(kind, 25);
    decoder.Feed(bytes.data(), bytes.size(), 1000);
    decoder.Timeout(2000);
    MemoryConsole console;
    PlatSetConsole(&console);
    KeyRecord record;
    int count = 0;
    while (decoder.Pop(record)) {
        console.PushKey(static_cast<std::uint16_t>(record.scan << 8 | record.chr), record.shift);
        ++count;
    }
    KeyRecord marked{};
    KeyCode code = count == 1 ? KeyReadMarked(&marked) : 0;
    PlatSetConsole(nullptr);
    return code;
}

std::string Csi(const std::string& body) { return "\x1b[" + body; }
std::string Ss3(const std::string& body) { return "\x1bO" + body; }
std::string Kitty(int number, int modifiers) {
    return Csi(std::to_string(number) + ";" + std::to_string(modifiers) + "u");
}

// What an xterm-like terminal (xterm, tmux, screen, VTE, kitty in its legacy mode) sends for
// each name, plain bytes.
std::map<std::string, std::string> LegacySequences() {
    std::map<std::string, std::string> keys;
    const char* const fLetters = "PQRS";
    const char* const fNumbers[] = {"15", "17", "18", "19", "20", "21", "23", "24"};
    // F2 to F12, and F1 to F12 with Shift (2), Alt (3) and Ctrl (5).
    for (int f = 2; f <= 4; ++f) keys["F" + std::to_string(f)] = Ss3(std::string(1, fLetters[f - 1]));
    for (int f = 5; f <= 12; ++f) keys["F" + std::to_string(f)] = Csi(std::string(fNumbers[f - 5]) + "~");
    for (const auto& [prefix, modifier] : std::map<std::string, std::string>{{"Shft", "2"}, {"Alt", "3"}, {"Ctrl", "5"}}) {
        for (int f = 1; f <= 4; ++f)
            keys[prefix + "F" + std::to_string(f)] = Csi("1;" + modifier + std::string(1, fLetters[f - 1]));
        for (int f = 5; f <= 12; ++f)
            keys[prefix + "F" + std::to_string(f)] = Csi(std::string(fNumbers[f - 5]) + ";" + modifier + "~");
    }
    keys["keypad*"] = Ss3("j");
    keys["keypad/"] = Ss3("o");
    keys["keypad-"] = Ss3("m");
    keys["keypad+"] = Ss3("k");
    keys["Ins"] = Csi("2~");
    keys["Center"] = Csi("E");
    keys["ShftHome"] = Csi("1;2H");
    keys["Shft\x18"] = Csi("1;2A");
    keys["ShftPgUp"] = Csi("5;2~");
    keys["Shft\x1B"] = Csi("1;2D");
    keys["ShftNum5"] = Csi("1;2E");
    keys["Shft\x1A"] = Csi("1;2C");
    keys["ShftEnd"] = Csi("1;2F");
    keys["Shft\x19"] = Csi("1;2B");
    keys["ShftPgDn"] = Csi("6;2~");
    keys["ShftIns"] = Csi("2;2~");
    keys["ShftDel"] = Csi("3;2~");
    for (char c = 'A'; c <= 'Z'; ++c) {
        keys["Alt" + std::string(1, c)] = "\x1b" + std::string(1, static_cast<char>(c - 'A' + 'a'));
        if (c != 'H' && c != 'I' && c != 'M')
            keys["Ctrl" + std::string(1, c)] = std::string(1, static_cast<char>(c - 'A' + 1));
    }
    for (char c = '0'; c <= '9'; ++c) keys["Alt" + std::string(1, c)] = "\x1b" + std::string(1, c);
    keys["Alt-"] = "\x1b-";
    keys["Alt="] = "\x1b=";
    keys["AltEnter"] = "\x1b\r";
    keys["Alt]"] = "\x1b]";
    keys["Alt\\"] = "\x1b\\";
    keys["AltSp"] = "\x1b ";
    keys["Ctrl2"] = std::string(1, '\0');
    keys["Ctrl6"] = "\x1e";
    keys["Ctrl]"] = "\x1d";
    keys["Ctrl\\"] = "\x1c";
    keys["Ctrl-"] = "\x1f";
    keys["CtrlIns"] = Csi("2;5~");
    keys["CtrlDel"] = Csi("3;5~");
    keys["CtrlHome"] = Csi("1;5H");
    keys["CtrlPgUp"] = Csi("5;5~");
    keys["Ctrl\x1B"] = Csi("1;5D");
    keys["Ctrl\x1A"] = Csi("1;5C");
    keys["CtrlEnd"] = Csi("1;5F");
    keys["CtrlPgDn"] = Csi("6;5~");
    return keys;
}

// The keys that reach the editor only through the kitty keyboard protocol.
std::map<std::string, std::string> KittyOnly() {
    return {
        {"ShftEnter", Kitty(13, 2)}, {"CtrlEnter", Kitty(13, 5)}, {"CtrlH", Kitty('h', 5)},
        {"CtrlI", Kitty('i', 5)},    {"CtrlM", Kitty('m', 5)},    {"CtrlTab", Kitty(9, 5)},
        {"CtrlBack", Kitty(127, 5)}, {"Ctrl[", Kitty('[', 5)},    {"CtrlSp", Kitty(' ', 5)},
        {"Alt[", Kitty('[', 3)},
    };
}

// No terminal form gives Shift+Backspace its own code.
const std::set<std::string> kNotOffered = {"ShftBack"};

TEST(MapKeys, EveryNameReachesTheEditor) {
    std::map<std::string, std::string> legacy = LegacySequences();
    std::map<std::string, std::string> kitty = KittyOnly();
    int checked = 0;
    for (const MapKeyName& row : kMapKeyNames) {
        std::string name = row.name;
        if (name == " ") continue;
        if (kNotOffered.count(name) != 0) continue;
        auto found = legacy.find(name);
        bool viaKitty = found == legacy.end();
        if (viaKitty) found = kitty.find(name);
        ASSERT_NE(found, kitty.end()) << "no terminal form for " << name;
        EXPECT_EQ(Marked(found->second), row.code) << name;
        if (!viaKitty) {
            EXPECT_EQ(Marked(found->second, TermKind::Screen), row.code) << name;
        }
        ++checked;
    }
    EXPECT_EQ(checked, 152);
    // The kitty protocol gives the legacy keys their codes too.
    EXPECT_EQ(Marked(Kitty('a', 3)), 0x1E00);
    EXPECT_EQ(Marked(Kitty('2', 5)), 0x0300);
}

TEST(MapKeys, WhatTerminalsSendForTheKeysThatAreNotOffered) {
    // Without the kitty protocol these keys arrive as others: they are not offered.
    EXPECT_EQ(Marked("\r"), 0x1C0D);        // Shift+Enter, Ctrl+Enter: Enter
    EXPECT_EQ(Marked("\x7f"), 0x0E08);      // Shift+Backspace: Backspace
    EXPECT_EQ(Marked("\x08"), 0x0E08);      // Ctrl+Backspace, Ctrl+H: Backspace
    EXPECT_EQ(Marked("\t"), 0x0F09);        // Ctrl+Tab, Ctrl+I: Tab
    EXPECT_EQ(Marked(std::string(1, '\0')), 0x0300);  // Ctrl+Space: Ctrl+2
    EXPECT_EQ(Marked("\x1b"), 0x011B);      // Ctrl+[: Esc
    EXPECT_EQ(Marked("\x1b["), 0);          // Alt+[: the start of a sequence, cut off
    EXPECT_EQ(MapKeyNameOf(0x1C0D), nullptr);
    EXPECT_EQ(MapKeyNameOf(0x0F09), nullptr);
    // Through the kitty protocol Shift+Backspace is Backspace with Shift: no name either.
    EXPECT_EQ(Marked(Kitty(127, 2)), 0x0E08);
}

}  // namespace
}  // namespace zk::test
