#pragma once
// Answering a question window from a test script, as a person would: a
// click on an answer, Enter, Escape or the close box.
#include <string>

namespace gui {

// The question window is up with this title.
bool questionShown(const std::string& title);
// The question it asks.
std::string questionText();

enum class Reply { Click, Enter, Escape, CloseBox };
// `label` names the button for a click; the keys and the close box need none.
void reply(Reply how, const std::string& label = "");

}  // namespace gui
