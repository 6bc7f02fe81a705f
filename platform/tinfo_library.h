// ncurses' terminfo library, loaded when a terminal needs it: an entry that is not of the
// plain ESC [ forms (drawn with its own strings through tparm and tputs), or one that the
// platform's own reader leaves to the library. A start on the common terminals never loads
// it: its loading, relocations and pages are a good part of what a start costs.
#pragma once

namespace zk {

struct TinfoLibrary {
    int (*setupterm)(const char* name, int fd, int* error);
    void* (*set_curterm)(void* terminal);
    int (*del_curterm)(void* terminal);
    char* (*tigetstr)(const char* capname);
    int (*tigetnum)(const char* capname);
    int (*tigetflag)(const char* capname);
    char* (*tiparm)(const char* str, ...);
    int (*tputs)(const char* str, int affcnt, int (*putc)(int));
};

// The library's functions, loaded at the first call; nullptr when it cannot be loaded.
const TinfoLibrary* Tinfo();

}  // namespace zk
