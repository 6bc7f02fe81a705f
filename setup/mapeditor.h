// The keyboard map editor: every function whose built-in key can be moved, with the key now
// bound to it, in two columns; a light bar to pick a function, the key pressed to bind it,
// Del to take its key away; then the map is saved or abandoned.
#pragma once

#include <cstdint>
#include <vector>

namespace zk {

enum class MapSortOrder { ByKey, ByFunction };

struct MapEditorState {
    MapSortOrder order = MapSortOrder::ByKey;
    // The display list: entry indices, one per group shown, in the sort order.
    std::vector<std::uint16_t> display;
    std::uint16_t rowsPerColumn = 0;
    std::uint16_t top = 0;     // the display row on screen row 2
    std::uint16_t barRow = 0;  // 0 to 20
    bool right = false;        // the column of the light bar
    char name[16] = "";
    // How long "not a reassignable key" stays (tests shorten it).
    std::uint32_t messagePauseMs = 800;
};
MapEditorState& MapEditor();

// Runs the editor on the map of that name in the Z directory. fallback: a map without files
// of its own starts from ZK2. Returns when the map is saved or abandoned, or at once when it
// cannot be opened.
void EditKeyboardMap(const char* name, bool fallback);

// Builds the display list of the loaded map in the current order and the rows per column.
void MapBuildDisplay();

}  // namespace zk
