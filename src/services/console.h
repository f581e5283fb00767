// Where standard input and output go, and DOS Ctrl-Break checking.
#pragma once

// Sets the two console flags: a handle is the console only if DOS reports it
// as a character device that is the console.
void detect_console_redirection();
bool stdout_redirected();
bool stdin_redirected();

void save_and_disable_break_checking();
void restore_break_checking();
