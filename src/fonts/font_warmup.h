#pragma once

namespace vellora {

// Reading the font configuration takes a few milliseconds on the first lookup. A program
// that knows it will need fonts starts it on a helper thread, once per process, and goes on
// with other work; the first lookup waits for it under the font library's lock.
void prepareFontLookup();

// Waits for the helper started by prepareFontLookup(), if any. A program whose toolkit reads
// the font configuration by itself calls this first, so the two do not read it side by side.
// Called from the thread that called prepareFontLookup().
void finishFontLookupPreparation();

} // namespace vellora
