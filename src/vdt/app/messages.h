#pragma once
// Every text the application shell and the reading-file code show, as the system has
// always worded them (misspellings included). One block per topic, in file order.

namespace msg {

// --- analyzer vocabulary ---

// --- reading files: opening and loading ---

// --- reading files: saving ---

// --- application and main frame ---

} // namespace msg
