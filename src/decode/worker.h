// A decoder process: it keeps its picture and its channel, confines itself and decodes the one
// picture it was started for, reporting on the channel (channel.h).
#pragma once

#include "decode/channel.h"
#include "decode/confine.h"

namespace decode {

// The set-up a decoder process runs before it reads a byte of its picture: the picture moves to
// descriptor 3 and the channel to 4, every other descriptor is closed, the memory the decoders
// may count on is fixed from the budget, and the process is confined (confine.h). The budget
// is the picture file's. False when a part failed.
bool enter_confinement(int picture_fd, int channel, Budget& budget);

// The whole life of a decoder process, forked for one picture. Never returns.
[[noreturn]] void run_worker(int picture_fd, int channel, const LaunchRequest& request);

}  // namespace decode
