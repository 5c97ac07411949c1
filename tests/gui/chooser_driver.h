#pragma once
// Answering the toolkit's file chooser from a test script. Only a few of its
// widgets are public; the rest are found among its window's children.
#include <string>

class Fl_File_Chooser;
class Fl_File_Input;
class Fl_Window;

namespace gui {

// The shown chooser titled `title` once it takes typing (its name field has
// the focus; acting earlier gets undone by its own show()); else null.
Fl_File_Chooser* readyChooser(const std::string& title);

Fl_Window* chooserWindow(Fl_File_Chooser* chooser);
Fl_File_Input* chooserNameField(Fl_File_Chooser* chooser);
// The base name the chooser proposes in its name field ("" for none).
std::string proposedName(Fl_File_Chooser* chooser);

// Puts `path` into the name field and presses Enter, as a user who typed it.
void answerChooser(Fl_File_Chooser* chooser, const std::string& path);

enum class Dismiss { CancelButton, CloseBox, Escape };
void dismissChooser(Fl_File_Chooser* chooser, Dismiss how);

}  // namespace gui
