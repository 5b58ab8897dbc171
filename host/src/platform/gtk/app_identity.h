#pragma once

namespace quillory {

// Before GTK starts: names the program after its application id, so that
// the windows' class (WM_CLASS) and application id match the desktop entry
// "app.quillory.desktop" and desktops group and label them with it.
void set_application_identity();

// Once GTK runs: the windows' class, which GTK would otherwise derive from
// the program's name with a capital, and the application's icon from the
// icon theme, for every window.
void set_window_identity();

}  // namespace quillory
