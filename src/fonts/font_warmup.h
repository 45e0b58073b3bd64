#pragma once

namespace vellora {

// Reading the font configuration takes a few milliseconds on the first lookup. A program
// that knows it will need fonts starts it on a helper thread, once per process, and goes on
// with other work; the first lookup waits for it under the font library's lock.
void prepareFontLookup();

} // namespace vellora
