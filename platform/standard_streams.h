// Standard output and standard error as byte streams: what a program writes
// there arrives unchanged. (Windows writes "\r\n" for every '\n' otherwise.)
#ifndef RANVIK_PLATFORM_STANDARD_STREAMS_H_
#define RANVIK_PLATFORM_STANDARD_STREAMS_H_

namespace platform {

// Call before the first output.
void UseBinaryStandardStreams();

// True when standard error is a terminal (or a console), where a progress
// display can redraw its line; false for a file or a pipe.
bool StandardErrorIsTerminal();

// True when standard output is a terminal (or a console), which binary output
// would only garble; false for a file, a pipe or the null device.
bool StandardOutputIsTerminal();

}  // namespace platform

#endif  // RANVIK_PLATFORM_STANDARD_STREAMS_H_
