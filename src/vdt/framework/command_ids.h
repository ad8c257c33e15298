#pragma once
// Command numbers of VDT's menus, tool bar and context menus. They are the numbers the
// program has always used, so that every window that handles a command (main frame,
// report view, plot view, documents) agrees on them.

namespace cmd {

// File
inline constexpr int ID_FILE_NEW = 57600;
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FILE_CLOSE = 57602;
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_FILE_SAVE_AS = 57604;
inline constexpr int ID_FILE_PRINT_SETUP = 57606;
inline constexpr int ID_FILE_PRINT = 57607;
inline constexpr int ID_FILE_PRINT_DIRECT = 57608;
inline constexpr int ID_FILE_PRINT_PREVIEW = 57609;
inline constexpr int ID_FILE_MRU_FILE1 = 57616; // .. 57623 for the eight entries
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_FILE_NEW_VDF = 32943;
inline constexpr int ID_FILE_NEW_EMPIRICAL = 32960;
inline constexpr int ID_FILE_NEW_PASSWORD = 32962;
inline constexpr int ID_FILE_CONVERT = 32898;
inline constexpr int ID_FILE_SAVE_SELECTED = 32953;
inline constexpr int ID_FILE_PRINT_CERTIFICATE = 32889;

// Edit
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int ID_HIDE_READINGS = 32866;
inline constexpr int ID_UNHIDE_READINGS = 32867;
inline constexpr int ID_SELECT_ALL = 32864;

// View
inline constexpr int ID_VIEW_TOOLBAR = 59392;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;
inline constexpr int ID_VIEW_SPECTRA = 32865;
inline constexpr int ID_VIEW_CUSTOMIZE_REPORT = 32838;
inline constexpr int ID_VIEW_CURSOR_INFO = 32841;
inline constexpr int ID_VIEW_XRAY_LINES = 32842;
inline constexpr int ID_VIEW_RESULT_BAR = 32840;
inline constexpr int ID_VIEW_SHOW_LEGEND = 32852;
inline constexpr int ID_VIEW_CALFACTORS = 32849;
inline constexpr int ID_VIEW_PAINT_CALIBRATION = 32899;
inline constexpr int ID_VIEW_HALBROOK_CALFACTORS = 32970;
inline constexpr int ID_VIEW_PROPERTIES = 32848;

// Report view (header and context menus)
inline constexpr int ID_HIDE_COLUMN = 32828;
inline constexpr int ID_UNHIDE_COLUMN = 32829;
inline constexpr int ID_HIDE_GLOBAL = 32862;
inline constexpr int ID_UNHIDE_GLOBAL = 32956;
inline constexpr int ID_UNHIDE_ALL = 32861;
inline constexpr int ID_SPLIT_MERGE = 32892;
inline constexpr int ID_EXPORT_SPECTRA = 32833;
inline constexpr int ID_EXPORT_DATA = 32845;

// Tools
inline constexpr int ID_TOOLS_DOWNLOAD = 32776;
inline constexpr int ID_TOOLS_UPLOAD = 32933;
inline constexpr int ID_TOOLS_CONFIGURE_USER_MODES = 32883;
inline constexpr int ID_TOOLS_OPTIONS = 32847;
inline constexpr int ID_TOOLS_CUSTOMIZE = 32890;
inline constexpr int ID_COLORS_PEN = 32794;
inline constexpr int ID_COLORS_BACKGROUND = 32795;
inline constexpr int ID_COLORS_GRID = 32796;
inline constexpr int ID_COLORS_TEXT = 32797;
inline constexpr int ID_COLORS_AXIS = 32850;
inline constexpr int ID_COLORS_XRAY_LINE = 32851;
inline constexpr int ID_TOOLS_TOGGLE_GRID = 32790;
inline constexpr int ID_TOOLS_LOW_ENERGY = 32791;
inline constexpr int ID_TOOLS_HIGH_ENERGY = 32792;
inline constexpr int ID_TOOLS_FULL_SPECTRA = 32793;
inline constexpr int ID_TOOLS_BEST_FIT = 32789;
inline constexpr int ID_TOOLS_RESOLUTION = 32818;
// Becomes Undo Spectral Difference (32882) while a plot shows the difference.
inline constexpr int ID_TOOLS_SPECTRAL_DIFFERENCE = 32879;

// Tool-bar commands of the plot
inline constexpr int ID_PEN_COLOR = 32783;
inline constexpr int ID_SPECTRA_CHOICE = 119;
inline constexpr int ID_ZOOM_FIT = 32881;
inline constexpr int ID_ZOOM_IN = 32878;
inline constexpr int ID_ZOOM_OUT = 32877;

// Download drop-down and spectrum choice
inline constexpr int ID_DOWNLOAD_USERFIELDS = 32932;
inline constexpr int ID_DOWNLOAD_PASSWORD_DATA = 32966;
inline constexpr int ID_DOWNLOAD_SETTINGS = 32937;
inline constexpr int ID_SPECTRA_1 = 32938;
inline constexpr int ID_SPECTRA_2 = 32939;
inline constexpr int ID_SPECTRA_3 = 32940;
inline constexpr int ID_SPECTRA_ALL = 32941;

// Window
inline constexpr int ID_WINDOW_CASCADE = 57650;
inline constexpr int ID_WINDOW_TILE_HORZ = 57651;
inline constexpr int ID_WINDOW_ARRANGE = 57649;

// Help
inline constexpr int ID_HELP = 32961;
inline constexpr int ID_APP_ABOUT = 57664;

} // namespace cmd
