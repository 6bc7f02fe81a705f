// The update of the copied settings file.
#include "install/zenv.h"

#include <cstring>

#include "install/install.h"
#include "platform/files.h"
#include "platform/replace.h"

namespace zk {

namespace {

// A settings file larger than this is not one the installer made; it is left alone.
constexpr std::uint32_t kMaxSettingsFile = 16u * 1024 * 1024;

bool StartsWith(const std::string& text, std::size_t at, const char* prefix) {
    // compare shortens its count to what is left, so a line cut off as "RE" simply differs from
    // "RES=". It throws when at is past the end, which the caller's loop condition rules out.
    return text.compare(at, std::strlen(prefix), prefix) == 0;
}

}  // namespace

std::string ZenvPointAt(const std::string& content, const std::string& destination) {
    const struct {
        const char* prefix;
        std::string value;
    } replaced[] = {
        {"RES=", destination},
        {"TEMP=", destination},
        {"MAC=", destination + "\\MAC"},
    };
    std::string out;
    std::size_t pos = 0;
    // The window limits where a line begins, not where it ends: one that starts at byte 1279 is
    // still replaced whole.
    while (pos < content.size() && pos < kZenvWindow) {
        std::size_t lf = content.find('\n', pos);
        std::size_t end = lf == std::string::npos ? content.size() : lf + 1;
        bool done = false;
        for (const auto& line : replaced) {
            if (StartsWith(content, pos, line.prefix)) {
                // With C:\ZK as destination, "MAC=D:\OLD" becomes "MAC=C:\ZK\MAC". A last line
                // without a line end gains one here.
                out += line.prefix + line.value + "\r\n";
                done = true;
                break;
            }
        }
        if (!done) out.append(content, pos, end - pos);
        pos = end;
    }
    // pos may equal the size by now, which appends nothing.
    out.append(content, pos, std::string::npos);
    return out;
}

bool InstallUpdateSettings() {
    InstallState& state = Install();
    std::string path = state.destination + "\\" + kInstallSettingsName;
    std::string content;
    bool ok = InstallReadFile(path.c_str(), kMaxSettingsFile, &content) == 0;
    // After a failed read nothing is written, so the file is not replaced by empty content.
    if (ok) {
        std::string updated = ZenvPointAt(content, state.destination);
        ok = DosReplaceFile(path.c_str(), updated.data(),
                            static_cast<std::uint32_t>(updated.size())) == 0;
    }
    if (!ok) state.finalText = kInstallEnvNotUpdated;
    return ok;
}

}  // namespace zk
