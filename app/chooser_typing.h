#pragma once
// Typing a name into the toolkit's file chooser as a person does. After each
// key the chooser makes a relative name absolute; FLTK 1.3.8 then leaves the
// insert position at the start of the field, so the next key lands before the
// folder ("ab" becomes "/home/me/b/home/me/a"). It also takes a '/' typed into
// an empty field as a wish for its list of file systems and empties the field,
// so a full path cannot be typed from there. The chooser's own handling of
// each key stays as it is; this looks at the field after it.
class Fl_File_Chooser;
class Fl_Input;
class Fl_Widget;

// Lives as long as the chooser it mends; built once the chooser is.
class ChooserTyping {
 public:
  explicit ChooserTyping(Fl_File_Chooser& chooser);
  ~ChooserTyping();
  ChooserTyping(const ChooserTyping&) = delete;
  ChooserTyping& operator=(const ChooserTyping&) = delete;

 private:
  static void onNameChanged(Fl_Widget* w, void* self);
  void afterChooser(const char* typed);

  Fl_File_Chooser& chooser_;
  Fl_Input* field_ = nullptr;
  void (*original_)(Fl_Widget*, void*) = nullptr;
  void* originalData_ = nullptr;
};
