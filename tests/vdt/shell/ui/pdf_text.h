#pragma once
// The PDF readers moved to the shared test support; this name stays for the tests that use it.
#include "support/ui/pdf_text.h"
