#pragma once

// The program's life, from its window's load handler to its terminate
// handler: RunProgram runs the load handler (Form1::Form_Load), shows the
// window and serves events until it has been closed, then runs the terminate
// handler (Form_Terminate), which stops the sound. Closing the window
// (Form1::closeEvent) first runs the unload handler, Form_Unload, which sets
// every device present back to the centre; the window is then marked unloaded
// and Timer1 stopped, so that a handler waiting in a yield ends when it
// resumes, and the event loop ends. "Exit" ends the process at once
// (Desktop::EndAtOnce) and runs none of this.
//
// On the main thread, which Qt's event loop makes the window's event thread.

class Form1;

// The program's life with `form` as its window: the load handler, the window
// shown, events served until the window has been closed, then the terminate
// handler once. Returns the event loop's status. A QApplication must exist.
int RunProgram(Form1& form);
