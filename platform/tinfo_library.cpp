// ncurses' terminfo library through dlopen, loaded once.
#include "platform/tinfo_library.h"

#include <dlfcn.h>

#ifndef ZK_TINFO_SONAME
#define ZK_TINFO_SONAME "libtinfo.so.6"
#endif

namespace zk {

namespace {

template <typename Function>
bool Bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

TinfoLibrary* Load() {
    // Static, so the pointer handed out stays valid; the library is left open because the table
    // points into its code.
    static TinfoLibrary functions{};
    // RTLD_NOW makes unresolved symbols fail here, where nullptr can be returned, and not at a
    // later call.
    void* library = dlopen(ZK_TINFO_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    // The chain stops at the first missing name, and a partly filled table is not handed out.
    bool all = Bind(library, "setupterm", functions.setupterm) &&
               Bind(library, "set_curterm", functions.set_curterm) &&
               Bind(library, "del_curterm", functions.del_curterm) &&
               Bind(library, "tigetstr", functions.tigetstr) &&
               Bind(library, "tigetnum", functions.tigetnum) &&
               Bind(library, "tigetflag", functions.tigetflag) &&
               Bind(library, "tiparm", functions.tiparm) && Bind(library, "tputs", functions.tputs);
    return all ? &functions : nullptr;
}

}  // namespace

const TinfoLibrary* Tinfo() {
    // Load runs once; a failure is remembered too and is not tried again.
    static const TinfoLibrary* loaded = Load();
    return loaded;
}

}  // namespace zk
