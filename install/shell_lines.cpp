// The lines printed after the installer's last screen.
#include "install/shell_lines.h"

#include <cstdio>

#include "install/install.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/shown_text.h"

namespace zk {

namespace {

// A word for sh: single quotes, and each single quote as '\''.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            // Inside single quotes sh takes every character literally, so only the quote itself
            // needs care: close the string, add an escaped quote, open it again. it's becomes
            // 'it'\''s', and an empty text still gives the word ''.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

}  // namespace

std::vector<std::string> InstallShellLines() {
    const InstallState& state = Install();
    const std::string& destination = state.destination;
    std::vector<std::string> lines;

    std::string host;
    std::string where = "# Zk is installed in " + destination;
    // The host path is extra information: when the lookup fails, the line just ends after the DOS
    // path.
    if (PlatHostPath(destination.c_str(), host, false) == 0) where += ", that is " + host;
    lines.push_back(where + ".");
    if (state.settingsKept) {
        lines.push_back("# Your own " + destination + "\\" + kInstallSettingsName +
                        " was kept; only its RES=, TEMP= and MAC= lines were set anew.");
    }
    lines.push_back("# For a shell, put these lines into your profile (~/.profile):");
    std::string root;
    bool standard = false;
    // root and standard count only after PlatDriveRoot returns true. With C:\ZK on a non-standard
    // root /data/c the line reads export ZK_DRIVES='C=/data/c'.
    if (!destination.empty() && PlatDriveRoot(destination[0], root, &standard) && !standard) {
        lines.push_back("export ZK_DRIVES=" + Quoted(std::string(1, destination[0]) + "=" + root));
    }
    lines.push_back("export Z=" + Quoted(destination));

    // The suite's own command when a shell finds it, else the setup just installed.
    std::string setup;
    if (!PlatFindCommand("zk-setup").empty()) {
        setup = "zk-setup";
    } else {
        std::string installed = destination + "\\SETUP.EXE";
        std::uint16_t attr = 0;
        // The attribute value is not used; the query only shows that the file exists.
        if (DosQFileMode(installed.c_str(), &attr, 0) == 0 &&
            PlatHostPath(installed.c_str(), host, false) == 0) {
            setup = Quoted(host);
        }
    }
    // With neither command found, the heading is left out too, so it never stands without a
    // command below it.
    if (!setup.empty()) {
        lines.push_back("# Then start setup on the installation with:");
        lines.push_back(setup);
    }
    return lines;
}

void InstallPrintShellLines() {
    std::vector<std::string> lines = InstallShellLines();
    // Closing comes before the output, so that the lines land on the restored terminal.
    PlatConsole().Close();
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    PlatWriteText(stdout, text);
    std::fflush(stdout);
}

}  // namespace zk
