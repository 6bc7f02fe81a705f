// The installer: its entry, its program-wide state, and the steps that tests and the
// benchmark run on their own.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

namespace zk {

// The installer's attributes, one table for colour and one for monochrome.
struct InstallColours {
    std::uint8_t screen;  // window fill and frame, a choice line after use
    std::uint8_t title;
    std::uint8_t message;  // prompts after editing, the destination line, statements, final text
    std::uint8_t field;    // the input field while editing, the light bar of a choice
    std::uint8_t labels;   // choice labels
    std::uint8_t done;     // a choice once it is left
};
constexpr InstallColours kInstallColour = {0x1F, 0x1E, 0x1B, 0x7E, 0x1E, 0x1F};
constexpr InstallColours kInstallMono = {0x07, 0x07, 0x0F, 0x70, 0x0F, 0x07};

// The final texts.
constexpr const char* kInstallSuccess =
    "Zk has been successfully installed.  Please reboot before running Zk.";
constexpr const char* kInstallCanceled = "Install was canceled";
constexpr const char* kInstallCannotCreate = "Error couldn't create ";
constexpr const char* kInstallCannotCopy = "Error copying ";
constexpr const char* kInstallCannotOpen = "Could not open ";
constexpr const char* kInstallEnvNotUpdated = "The Z.ENV file could not be updated.  Run setup.";

// The settings file, in the distribution's root and the destination's.
constexpr const char* kInstallSettingsName = "Z.ENV";

constexpr std::uint16_t kInstallMaxDestination = 44;
constexpr std::uint32_t kInstallBufferSize = 49152;
constexpr std::uint32_t kInstallSmallBufferSize = 2048;

struct InstallState {
    std::uint8_t major = 0;  // system version: 10 or more is OS/2
    std::uint8_t minor = 0;  // under OS/2, 0 selects OS2INIT.CMD
    InstallColours colours = kInstallColour;
    // The installation directory as typed, up to its first blank, made a full path (drive,
    // root, upper case) where DOS can name it; and the same without trailing backslashes (the
    // form every path, SET Z= and Z.ENV are built from).
    std::string typed;
    std::string destination;
    // The distribution: the directory that holds the running installer, without a trailing
    // backslash ("A:" when it is the root of A:, as by default).
    std::string source = "A:";
    char bootDrive = 'C';
    void* copyBuffer = nullptr;
    std::uint16_t bufferSize = 0;
    char copyMessage[64] = "";  // CopyFile's own text, not shown
    std::string finalText = kInstallSuccess;
    std::uint16_t messageRow = 2;
    // The pauses that let the user read the progress (tests and the benchmark shorten them).
    std::uint32_t directoryPauseMs = 800;
    std::uint32_t filePauseMs = 100;
    // Files copied by the copy steps (for the benchmark's check).
    std::uint32_t filesCopied = 0;
    // The destination held a Z.ENV of its own before the copy: it stays, and only the
    // settings update is applied to it.
    bool settingsKept = false;

    bool Os2() const { return major >= 10; }
};
InstallState& Install();
// Frees the copy buffer and returns the state to its start.
void InstallReset();

// The program: start-up to final text. Always returns 0.
int InstallMain(int argc, char** argv);

// The steps after start-up, each returning false once a failure has set the final text.
bool InstallDialog();          // destination and boot drive; false also for Exit
bool InstallDirectories();     // the destination and its sub-directories
bool InstallCopyFiles();       // the copy steps with their progress line
bool InstallUpdateSettings();  // RES=, TEMP= and MAC= of the copied Z.ENV

// Reads the whole of a file of at most limit bytes into content: 0, the open's error (2 for a
// missing file), or 30 when a read fails or the file is larger.
Result InstallReadFile(const char* path, std::uint32_t limit, std::string* content);

// Writes characters straight to the screen, past the screen copy, keeping the attributes.
void InstallWriteDirect(const char* text, std::uint16_t count, std::uint16_t row,
                        std::uint16_t col);
void InstallBlankDirect(std::uint16_t count, std::uint16_t row, std::uint16_t col);

}  // namespace zk
