// The alternate signal stack a thread's faults are handled on: a fault that
// comes from running out of stack could not run its handler on the stack it
// has used up, and the handler gives the terminal back.
#pragma once

namespace platform {

// Gives the calling thread an alternate signal stack of its own, kept until
// the thread ends; a second call on the same thread changes nothing.
void setUpAlternateStack();

}  // namespace platform
