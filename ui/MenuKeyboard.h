#pragma once

class QMainWindow;
class QMenu;
class QMenuBar;

namespace ui {

// The menu bar as a keyboard reaches it: F10 opens `first` with its first
// item selected, and while the bar has the keyboard (after Alt or F10) its
// current item is drawn highlighted, as an open one is.
void SetUpMenuKeyboard(QMainWindow* window, QMenuBar* bar, QMenu* first);

}  // namespace ui
