#pragma once

// The bridge's handler and table and the user centre's callback object are
// built before the application object and destroyed after it, whatever order
// the linker puts the files in.
#if defined(__GNUC__)
#define VELMORA_BEFORE_APP_OBJECT __attribute__((init_priority(1000)))
#else
#define VELMORA_BEFORE_APP_OBJECT
#endif
