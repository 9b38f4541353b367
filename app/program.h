#pragma once

class Form1;

// The program's life with `form` as its window: the load handler, the window
// shown, events served until the window has been closed, then the terminate
// handler once. Returns the event loop's status. A QApplication must exist.
int RunProgram(Form1& form);
