// The GUI test support is header-only for now; this file gives the library a body.
#include "support/ui/gui_test.h"
