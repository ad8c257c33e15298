#pragma once
// Every text the spectrum code shows, as the system has always worded them
// (misspellings included). One block per topic.

namespace msg {

// --- spectrum codec ---
// A stored spectrum that does not hold together (refused by CSpectrumCodec).
inline constexpr const char *kCheckReceivedData = "[W02] Check Recieved Data";

// --- plot document ---
inline constexpr const char *kInvalidReadingNo = "Invalid Reading No Recieved";
inline constexpr const char *kPreviousVersionSpectra =
    "This file is stored in a previous version of VDT.\nPlease save file to current version to view the spectra";
inline constexpr const char *kTooLargeForBuffer = "Too large data for read buffer";
inline constexpr const char *kTooLargeForBufferV1 = "Too large data for read buffer!";
inline constexpr const char *kReadingNotFound = "The reading #%d was not found in the file %s";
inline constexpr const char *kSpectraLoadFailed = "Spectra load failed.\nPossibly too many spectra open. ";
inline constexpr const char *kSpectraLoadFailedV1 = "Spectra load failed.\nPossibly too many spectra open.";
inline constexpr const char *kReadingAlreadyExists = "Reading # %d already exist";
// The file of a plot request could not be opened (path, the system's reason).
inline constexpr const char *kPlotFileOpenFailed = "%s could not be opened.\n%s";
inline constexpr const char *kPlotTitle = "%s: Reading No %s";

// --- plot view: drawing ---
inline constexpr const char *kCouldntOpenDocument = "Couldn't open the document";
inline constexpr const char *kPlotSetToNull = "Plot is set to NULL";
inline constexpr const char *kCountsPerSecAxis = "Counts/Sec";
inline constexpr const char *kKevAxis = "<----- keV ----->";
inline constexpr const char *kKevAxisPrinted = "<----- keV ---->";
inline constexpr const char *kLegendLine = "R# %d(%s), %s";
inline constexpr const char *kPageOf = "Page %d of %d";

// --- plot view: cursor, zoom and readout ---
inline constexpr const char *kStatusKevCts = "keV %.2f, Cts %.2f";
inline constexpr const char *kLineText = "%s (%.2f kev)";
inline constexpr const char *kCursorLeft = "Left   = %.2f kev";
inline constexpr const char *kCursorRight = "Right = %.2f kev";
inline constexpr const char *kCursorPeak = "Peak = %.2f";
inline constexpr const char *kCursorKa = "Ka  = %s";
inline constexpr const char *kCursorKb = "Kb  = %s";
inline constexpr const char *kCursorLa = "La  = %s";
inline constexpr const char *kCursorLb = "Lb  = %s";
inline constexpr const char *kFontFailed = "Font Failed";
inline constexpr const char *kDocumentCouldntBeOpened = "Document couldn't be opened";

// --- plot settings, dialogs, printing ---
inline constexpr const char *kBothStylesDeselected = "Both lines and bubbles can't be deselected";
inline constexpr const char *kCantDeleteDifference = "Can't delete the 'difference' spectra";
inline constexpr const char *kInvalidYLimit = "Invalid Y Limit\n\nValid Y limit is between 1 and 300";
inline constexpr const char *kInvalidXLimit = "Invalid X Limit\n\nValid X limit is between 1 and 100";
inline constexpr const char *kPropertiesItem = "Rdg # %d";
inline constexpr const char *kSpectraCount = " %d";

// --- line labels and spectral difference ---
inline constexpr const char *kDifferenceAlreadyShown = "The plot already contains a 'difference' spectra";
inline constexpr const char *kDifferenceNeedsTwo = "This option requires 2 spectra";
inline constexpr const char *kDifferenceUnexpected = "Unexpected Error: OnToolsSpectralDifference";
inline constexpr const char *kDifferenceChannelCounts = "The spectra have different numbers of channels";
inline constexpr const char *kNotReadyToUndo = "Not ready to undo spectral difference";
inline constexpr const char *kNotReadyToSplit = "Not ready to split spectra";
inline constexpr const char *kPtrArrayMissing = "Warning: ptrArray[0] don't exist";
inline constexpr const char *kSpectralDifferenceItem = "Spectral Difference";
inline constexpr const char *kUndoSpectralDifferenceItem = "Undo Spectral Difference";

// --- docking bars ---
inline constexpr const char *kXrayListAllocFailed = "An unexpected error has occured while loading the xraylist";
inline constexpr const char *kXrayListInsertFailed = "Error Inserting the xrayline item";

} // namespace msg
