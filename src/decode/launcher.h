// The launcher: a process forked at the start, while the program has one thread, that forks a
// decoder process (worker.h) for each picture. Forking from the window's process, with Qt's
// threads running, could leave a child holding a lock no thread will ever release; the
// launcher has one thread and never reads a picture.
#pragma once

#include "decode/channel.h"

namespace decode {

struct Launched {
  int channel = -1;  // the window's end of the decoder's channel
  int pidfd = -1;    // the decoder process, to end it
};

class Launcher {
 public:
  // Forks the launcher; call while the process has one thread. It ends with the process that
  // started it. Once only; later calls do nothing.
  static void start();
  static bool started();
  // Starts a decoder process for an open picture file. Both descriptors are the caller's.
  // Raises base::Error when no decoder process can be started.
  static Launched launch(int picture_fd, const LaunchRequest& request);
};

}  // namespace decode
