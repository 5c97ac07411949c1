#pragma once
// Answering the number dialog from a test script, as a user at the keyboard.
#include <string>

namespace gui {

// The number dialog is up with this prompt as its title.
bool numberDialogOpen(const std::string& prompt);

// Clicks into the field, deletes the initial "0x" and types `text`.
void retypeNumber(const std::string& text);
void pressEnterInNumberDialog();
// Both of the above.
void answerNumber(const std::string& text);

}  // namespace gui
