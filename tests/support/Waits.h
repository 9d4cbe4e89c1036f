#pragma once
// How long a test waits for an event before it calls it missing. A wait that succeeds returns
// as soon as its event happens, so the bound costs nothing on a quick machine; it only has to
// outlast a machine busy with other builds and test runs.
namespace vx::test {
inline constexpr int kEventWaitMs = 60000;
}
