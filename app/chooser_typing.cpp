#include "app/chooser_typing.h"

#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Window.H>

#include <string>

namespace {
// The chooser keeps its name field to itself; it is the one file input among
// its window's widgets.
Fl_Input* nameFieldIn(Fl_Group* group) {
  for (int i = 0; i < group->children(); ++i) {
    Fl_Widget* w = group->child(i);
    if (Fl_File_Input* field = dynamic_cast<Fl_File_Input*>(w)) return field;
    if (Fl_Group* sub = w->as_group()) {
      if (Fl_Input* found = nameFieldIn(sub)) return found;
    }
  }
  return nullptr;
}
}  // namespace

ChooserTyping::ChooserTyping(Fl_File_Chooser& chooser) : chooser_(chooser) {
  field_ = nameFieldIn(chooser.newButton->window());
  if (!field_) return;
  original_ = field_->callback();
  originalData_ = field_->user_data();
  field_->callback(onNameChanged, this);
}

ChooserTyping::~ChooserTyping() {
  if (field_) field_->callback(original_, originalData_);
}

void ChooserTyping::onNameChanged(Fl_Widget* w, void* self) {
  ChooserTyping* typing = static_cast<ChooserTyping*>(self);
  const std::string typed = typing->field_->value();
  typing->original_(w, typing->originalData_);
  typing->afterChooser(typed.c_str());
}

void ChooserTyping::afterChooser(const char* typed) {
  const std::string now = field_->value();
  if (now == typed) return;
  // A leading '/' starts a full path: the root folder, listed, and the typing
  // goes on after the '/'.
  if (std::string(typed) == "/" && now.empty()) {
    chooser_.directory("/");
    field_->value("/");
  }
  // Where the chooser replaced the name (a relative one made absolute, "~"
  // expanded) the typing goes on at its end. A completion it offers is left
  // selected from the typed part on, as it is, for the next key to replace.
  const int start = field_->position() < field_->mark() ? field_->position() : field_->mark();
  const int end = field_->position() < field_->mark() ? field_->mark() : field_->position();
  if (start == end || (start == 0 && end == field_->size())) field_->position(field_->size());
}
