// The confinement of a decoder process, set up before it reads a byte of its picture: once a
// decoder's fault is in the hands of a hostile file, the process can do little more than decode.
#pragma once

#include <cstdint>

namespace decode {

// What one decoding may cost.
struct Budget {
  std::uint64_t memory = 0;       // what the decoders may count on allocating (picture/limits)
  std::uint64_t cpu_seconds = 0;  // CPU time of all its threads
  std::uint64_t wall_ms = 0;      // how long the window's process waits for it to end
};

// The budget of a picture file of file_size bytes, with available bytes of memory free (0 when
// the system does not say). A file may cost at least a floor (256 MiB, 4 s of CPU), more in
// proportion to its size, and never more than the memory there is.
Budget budget_for(std::uint64_t file_size, std::uint64_t available);

// The address space a decoder may reserve beyond its budget and what it held at the start:
// thread stacks, the libraries' own small allocations, the pixels' shared copy.
inline constexpr std::uint64_t kAddressSlack = std::uint64_t{256} << 20;

// Landlock's ABI version of the running kernel; 0 when it has none (or it is switched off).
int landlock_abi();

// Each part of confine on its own, for the tests: false (errno set) when it could not be set.
bool limit_resources(const Budget& budget);
bool restrict_file_system();  // true and nothing done without Landlock
bool filter_system_calls();

// Confines the calling process for good: limits on address space and CPU time, no core dump,
// no ptrace by other processes of the user, no new privileges, no file-system rights (Landlock),
// and an allow-list of system calls whose every other call ends the process (seccomp). The
// process must hold only the descriptors it is meant to keep. False when a part failed: the
// caller must not go on.
bool confine(const Budget& budget);

}  // namespace decode
