// For the tests that cut a capture short at every moment that matters: each
// step that changes OUTDIR (a file created, named or removed, the journal,
// the lock) or starts or ends an encoder calls step() first. With
// DL07_CAPTURE_PAUSE_AT_STEP=N in the environment the capture stops itself
// (SIGSTOP) just before its Nth step, so that a test can kill it there, or
// start a second capture beside it, and then let it go on (SIGCONT). Without
// the variable, as for every user, a step costs a comparison.
#pragma once

namespace host::capture {

void step();

}  // namespace host::capture
