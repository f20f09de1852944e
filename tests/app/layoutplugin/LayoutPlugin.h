#pragma once
// Commands of libLayoutTestPlugin.so, shared by the library and the layout tests.
enum : int {
    C_CMD_LAYOUT_LAST_RUN = 1,     // answers 1 + the index of the menu command that ran last (0: none)
    C_CMD_LAYOUT_STYLE_COUNT = 2,  // answers how often StyleChanged ran
    C_CMD_LAYOUT_WINDOW = 3,       // AData: QWidget** set to the plug-in's window (or nullptr)
};
