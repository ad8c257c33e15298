#pragma once
// Every text the spectrum code shows, as the system has always worded them
// (misspellings included). One block per topic.

namespace msg {

// --- spectrum codec ---
// A stored spectrum that does not hold together (refused by CSpectrumCodec).
constexpr const char *kCheckReceivedData = "[W02] Check Recieved Data";

// --- plot document ---
constexpr const char *kInvalidReadingNo = "Invalid Reading No Recieved";
constexpr const char *kPreviousVersionSpectra =
    "This file is stored in a previous version of VDT.\nPlease save file to current version to view the spectra";
constexpr const char *kTooLargeForBuffer = "Too large data for read buffer";
constexpr const char *kTooLargeForBufferV1 = "Too large data for read buffer!";
constexpr const char *kReadingNotFound = "The reading #%d was not found in the file %s";
constexpr const char *kSpectraLoadFailed = "Spectra load failed.\nPossibly too many spectra open. ";
constexpr const char *kSpectraLoadFailedV1 = "Spectra load failed.\nPossibly too many spectra open.";
constexpr const char *kReadingAlreadyExists = "Reading # %d already exist";
// The file of a plot request could not be opened (path, the system's reason).
constexpr const char *kPlotFileOpenFailed = "%s could not be opened.\n%s";
constexpr const char *kPlotTitle = "%s: Reading No %s";
// A reading asked of a file that changed since the plot read it, or of a file that is empty
// or holds no readings (path, reading number); the system had no texts for them.
constexpr const char *kPlotFileChanged =
    "The file %s was changed by another program since this plot read it.\nReading # %d was not added: a plot "
    "shows one version of a file. Close this plot to plot the file as it is now.";
constexpr const char *kPlotFileEmpty = "The file %s is empty: another program may have emptied it.\n"
                                       "Reading # %d was not plotted.";
constexpr const char *kPlotNotAReadingFile = "The file %s is not a reading file.\nReading # %d was not plotted.";

// --- plot view: drawing ---
constexpr const char *kCouldntOpenDocument = "Couldn't open the document";
constexpr const char *kPlotSetToNull = "Plot is set to NULL";
constexpr const char *kCountsPerSecAxis = "Counts/Sec";
constexpr const char *kKevAxis = "<----- keV ----->";
constexpr const char *kKevAxisPrinted = "<----- keV ---->";
constexpr const char *kLegendLine = "R# %d(%s), %s";
constexpr const char *kPageOf = "Page %d of %d";

// --- plot view: cursor, zoom and readout ---
constexpr const char *kStatusKevCts = "keV %.2f, Cts %.2f";
constexpr const char *kLineText = "%s (%.2f kev)";
constexpr const char *kCursorLeft = "Left   = %.2f kev";
constexpr const char *kCursorRight = "Right = %.2f kev";
constexpr const char *kCursorPeak = "Peak = %.2f";
constexpr const char *kCursorKa = "Ka  = %s";
constexpr const char *kCursorKb = "Kb  = %s";
constexpr const char *kCursorLa = "La  = %s";
constexpr const char *kCursorLb = "Lb  = %s";
constexpr const char *kFontFailed = "Font Failed";
constexpr const char *kDocumentCouldntBeOpened = "Document couldn't be opened";

// --- plot settings, dialogs, printing ---
constexpr const char *kBothStylesDeselected = "Both lines and bubbles can't be deselected";
constexpr const char *kCantDeleteDifference = "Can't delete the 'difference' spectra";
constexpr const char *kInvalidYLimit = "Invalid Y Limit\n\nValid Y limit is between 1 and 300";
constexpr const char *kInvalidXLimit = "Invalid X Limit\n\nValid X limit is between 1 and 100";
constexpr const char *kPropertiesItem = "Rdg # %d";
constexpr const char *kSpectraCount = " %d";

// --- line labels and spectral difference ---
constexpr const char *kDifferenceAlreadyShown = "The plot already contains a 'difference' spectra";
constexpr const char *kDifferenceNeedsTwo = "This option requires 2 spectra";
constexpr const char *kDifferenceUnexpected = "Unexpected Error: OnToolsSpectralDifference";
constexpr const char *kDifferenceChannelCounts = "The spectra have different numbers of channels";
constexpr const char *kNotReadyToUndo = "Not ready to undo spectral difference";
constexpr const char *kNotReadyToSplit = "Not ready to split spectra";
constexpr const char *kPtrArrayMissing = "Warning: ptrArray[0] don't exist";
constexpr const char *kSpectralDifferenceItem = "Spectral Difference";
constexpr const char *kUndoSpectralDifferenceItem = "Undo Spectral Difference";

// --- docking bars ---
constexpr const char *kXrayListAllocFailed = "An unexpected error has occured while loading the xraylist";
constexpr const char *kXrayListInsertFailed = "Error Inserting the xrayline item";

} // namespace msg
