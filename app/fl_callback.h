#pragma once
// Widget callbacks take their own widget class (cb_loadROMs_button gets an
// Fl_Return_Button*). The toolkit calls every callback as Fl_Callback, so each
// one is reached through a thunk of the right type instead of a function
// pointer cast.
#include <FL/Fl_Widget.H>

namespace detail {
template <class W>
void callAs(void (*cb)(W*, void*), Fl_Widget* w, void* data) {
  cb(static_cast<W*>(w), data);
}
}  // namespace detail

template <auto cb>
void asFlCallback(Fl_Widget* w, void* data) {
  detail::callAs(cb, w, data);
}
