#pragma once

// The texts that the window shows but does not make: the sound layer's
// messages (LoadWave's and the wave-out layer's texts for its codes), the
// zone words of the warning ("Front", "Rear", "Side") and the program's title
// from the build. detection/ and sound/ know no Qt; their texts stay plain
// English values, and the window puts them into the user's language where it
// shows them, through this table, which Qt Linguist's lupdate reads. A text
// made of a fixed part and a number ("..., rc = 2") has one entry with the
// number's place as %1, so that a translator can move it.
//
// On the window's event thread, once Qt's application and the catalogues
// exist; Has reads only the table, on any thread.

#include <QString>

#include <string>

namespace LayerTexts {

// `english` in the language of the catalogues installed, its number kept in
// the translation's %1; `english` itself where the table lacks it.
QString Translated(const std::string& english);

// Whether the table has `english`, as it is or with its %1 filled in.
bool Has(const std::string& english);

// The program's title (Product::kTitle) in the user's language: the window's
// caption and every message box's title.
QString ProgramTitle();

}  // namespace LayerTexts
