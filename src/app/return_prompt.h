#pragma once

// After a failure report, when the console is neither redirected in nor out:
// waits for a fresh key before the screen is given back.
void run_return_prompt();
