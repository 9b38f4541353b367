#pragma once

// The program's life, from its window's load handler to its terminate
// handler. On the main thread, which Qt's event loop makes the window's event
// thread.

class Form1;

// The program's life with `form` as its window: the load handler, the window
// shown, events served until the window has been closed, then the terminate
// handler once. Returns the event loop's status. A QApplication must exist.
int RunProgram(Form1& form);
