#pragma once
// A stand-in for the stock diagnoser's video player: registered under the player's class name,
// it keeps the address of the last play command so the test can read it back.
#include <string>

enum : int {
    C_CMD_PLAYER_PLAY = 201,   // AData: zero-terminated 8-bit address
    C_CMD_PLAYER_LAST = 1000,  // AData: std::string* receiving the last address ("" for none)
};
