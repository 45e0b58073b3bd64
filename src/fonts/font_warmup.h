#pragma once

namespace vellora {

// Reading the font configuration takes a few milliseconds on the first lookup. A program
// that knows it will need fonts starts it on a helper thread, once per process, and goes on
// with other work; the first lookup waits for it under the font library's lock.
void prepareFontLookup();

// Reads the font configuration on this thread, under the font library's lock, unless it has
// been read already. Returns whether it could be read.
bool readFontConfiguration();

} // namespace vellora
