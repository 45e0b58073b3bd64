#pragma once

namespace vellora {

// Registers everything built in: the raster formats, the shape kinds of every layer and
// the effects. Every entry point (the editor, the CLI, the tools, the tests, the
// benchmarks, the fuzzers) calls it once before it reads a document; calling it again
// does nothing.
void registerBuiltins();

} // namespace vellora
