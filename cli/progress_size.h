#pragma once
// The bytes a progress window stands for, so that the bar can tell a rate.
#include <string>

// 0 when the window's work is not counted in bytes (erasing, save-game
// blocks). Reads the cartridge size that detection left behind.
unsigned long progressBytes(const std::string& title, const std::string& file);
